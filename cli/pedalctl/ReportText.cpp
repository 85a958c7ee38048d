/*
 * Turns a decoded configuration, an apply plan and an apply report into text lines on the given
 * stream, each structure's block headed by its caption and key from StructureKinds. PrintConfig
 * decodes every structure with the codec. PrintPlan lists only the structures that change or keep
 * a differing member, after a note when the file comes from another unit. PrintReport gives each
 * structure's outcome and the fields that read back otherwise.
 */
#include "cli/pedalctl/ReportText.h"

#include "config/ApplyTexts.h"
#include "config/ChangeRows.h"

namespace qzr::pedalctl {

namespace {

// index goes straight into StructureKinds(), so it must be below StructureCount; every caller
// loops from 0 to StructureCount.
std::string Heading(size_t index) {
    const TStructureKind& kind = StructureKinds()[index];
    return std::string(kind.caption) + " (" + kind.key + ")";
}

void PrintChanges(std::ostream& out, const std::vector<TFieldChange>& changes) {
    for (const TFieldChange& change : changes)
        out << "  " << change.name << ": " << change.oldText << " -> " << change.newText << "\n";
}

void PrintKept(std::ostream& out, const std::vector<TKeptRow>& kept) {
    for (const TKeptRow& row : kept)
        out << "  " << row.caption << ": остаётся " << row.pedalsText << " (в файле " << row.fileText
            << "): " << row.reason << "\n";
}

} // namespace

void PrintConfig(std::ostream& out, TStructureCodec& codec, const TPedalConfig& config) {
    for (size_t i = 0; i < StructureCount; ++i) {
        // The empty string for i == 0 puts a blank line between blocks but none before the first.
        out << (i ? "\n" : "") << Heading(i) << ", id " << int(StructureKinds()[i].id) << "\n";
        for (const TFieldValue& field : codec.Decode(i, config.structures[i]))
            out << "  " << field.name << " = " << field.text << "\n";
    }
}

void PrintPlan(std::ostream& out, const TApplyPlan& plan, const TUnitIdentity& pedals,
               const TUnitIdentity& file) {
    if (!plan.sameUnit)
        out << "Файл сохранён с других педалей (серийный номер " << file.UID_SerN << ", у этих "
            << pedals.UID_SerN << "): "
            << (plan.unitWordsTaken ? "их слова KD_High, KdLow, Bias берутся из файла.\n"
                                    : "их слова KD_High, KdLow, Bias не берутся (возьмёт их --with-unit-words).\n");
    bool any = false;
    for (size_t i = 0; i < StructureCount; ++i) {
        const TStructurePlan& structure = plan.structures[i];
        const std::vector<TKeptRow> kept = KeptRows(structure);
        // A structure with no changes and no differing kept member is skipped. An unselected
        // structure has Changes() false, so it is skipped unless it has kept rows.
        if (!structure.Changes() && kept.empty()) continue;
        any = true;
        out << Heading(i) << (structure.selected ? "" : ", не выбрана") << ":\n";
        // Changes are listed only for selected structures; for an unselected one the heading says
        // so and only its kept rows follow.
        if (structure.selected) PrintChanges(out, structure.changes);
        PrintKept(out, kept);
    }
    // When nothing is written but some blocks were printed (kept rows, or unselected structures),
    // the closing line says none of it is written.
    if (!plan.Changes()) out << "Изменений нет" << (any ? ": ничего из этого не записывается.\n" : ".\n");
}

void PrintReport(std::ostream& out, const TApplyReport& report) {
    for (size_t i = 0; i < StructureCount; ++i) {
        out << Heading(i) << ": " << OutcomeText(report.outcomes[i]) << "\n";
        // In a mismatch, oldText is the value that was meant to be written and newText the value
        // read back, the order in which Mismatches passes them to FieldChanges.
        for (const TFieldChange& m : report.mismatches[i])
            out << "  " << m.name << ": записано " << m.oldText << ", прочитано " << m.newText << "\n";
    }
}

} // namespace qzr::pedalctl
