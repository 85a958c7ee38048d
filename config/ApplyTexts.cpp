/*
 * Turns the applier's state into text for the user. OutcomeText gives each structure outcome its
 * phrase, ProgressText builds the status line for the current stage, and ReportMessage joins the
 * overall result, every structure's outcome and its read-back mismatches into one message.
 */
#include "config/ApplyTexts.h"

namespace qzr {

const char* OutcomeText(TStructureOutcome outcome) {
    switch (outcome) {
    case TStructureOutcome::Unchanged: return "без изменений";
    case TStructureOutcome::NotSelected: return "не выбрана";
    case TStructureOutcome::WouldWrite: return "будет записана";
    case TStructureOutcome::Verified: return "записана и проверена";
    case TStructureOutcome::ReadBackDifferent: return "записана, но прочитана иначе";
    case TStructureOutcome::WrittenUnverified: return "записана, не проверена";
    case TStructureOutcome::NotWritten: return "не записана";
    case TStructureOutcome::PossiblyDamaged: return "не записана, возможно испорчена";
    }
    // Reached only for a value outside the enumerators; the empty text keeps every path returning.
    return "";
}

std::string ProgressText(const TApplyProgress& progress) {
    // at() throws std::out_of_range for a structure index past the kinds list, and the caption is
    // looked up even for stages that do not show it.
    const std::string caption = StructureKinds().at(progress.structure).caption;
    switch (progress.stage) {
    case TApplyStage::Reading: return "Чтение настроек педалей";
    case TApplyStage::Writing:
        // written counts finished structures, so the one under way is written + 1: with one done
        // of three, the line reads 2 of 3.
        return "Запись: " + caption + " (" + std::to_string(progress.written + 1) + " из " +
               std::to_string(progress.toWrite) + ")";
    case TApplyStage::WaitingForReboot:
        // The structure is already counted in written here, so there is no + 1: right after the
        // first of three, the line reads 1 of 3.
        return "Записано: " + caption + " (" + std::to_string(progress.written) + " из " +
               std::to_string(progress.toWrite) + "), ожидание перезагрузки контроллера";
    case TApplyStage::Verifying: return "Проверка: чтение записанного";
    }
    return "";
}

std::string ReportMessage(const TApplyReport& report) {
    std::string text = report.Succeeded() ? "Настройки из файла записаны в педали и проверены."
                                          : "Настройки из файла записаны не полностью.\n" + report.failureText;
    text += "\n";
    for (size_t i = 0; i < StructureCount; ++i) {
        text += std::string("\n") + StructureKinds()[i].caption + ": " + OutcomeText(report.outcomes[i]);
        // Each mismatch is indented under its structure, with oldText as the value written and
        // newText as the value read back.
        for (const TFieldChange& m : report.mismatches[i])
            text += "\n    " + m.name + ": записано " + m.oldText + ", прочитано " + m.newText;
    }
    return text;
}

} // namespace qzr
