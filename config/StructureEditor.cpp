/*
 * Collects named entries against a copy of the pedals' structures. Each entry loads the edited
 * bytes into a detached record, sets the field from text, re-encodes it and stores the result.
 * Entries build on one another, since each starts from the bytes the one before it left. Plan then
 * compares the edited bytes with the pedals' bytes.
 */
#include "config/StructureEditor.h"

namespace qzr {

TStructureEditor::TStructureEditor(const std::array<TStructureBytes, StructureCount>& pedals)
    : current_(pedals), edited_(pedals) {}

void TStructureEditor::Enter(const std::string& name, const std::string& text) {
    const size_t dot = name.find('.');
    // "rudder.DeadZoneLow" gives index 1 and field "DeadZoneLow". A name without a dot gets
    // StructureCount, and so the same error as an unknown key.
    const size_t index = dot == std::string::npos ? StructureCount : StructureIndexOfKey(name.substr(0, dot));
    if (index == StructureCount)
        throw ERecordSetError("Имя «" + name + "» должно начинаться с global., rudder., "
                              "left-brake. или right-brake.");
    TRecordSet& set = records_.Load(index, edited_[index]);
    try {
        set.FieldNamed(name.substr(dot + 1)).SetText(text);
    } catch (...) {
        set.DiscardRecord();
        throw;
    }
    TReportBuffer report;
    records_.Encode(index, report);
    set.DiscardRecord();
    // For Global, bytes 0 and 1 (CRC) are not copied back, so the encoder's checksum never reaches
    // edited_.
    for (size_t i = index == siGlobal ? 2 : 0; i < StructureSize; ++i) edited_[index][i] = report[i + 1];
}

TApplyPlan TStructureEditor::Plan(TStructureCodec& codec) const {
    TApplyPlan plan;
    // Both flags hold because current and target both start from the same pedals' bytes.
    plan.sameUnit = plan.unitWordsTaken = true;
    for (size_t i = 0; i < StructureCount; ++i) {
        TStructurePlan& structure = plan.structures[i];
        structure.current = current_[i];
        structure.target = edited_[i];
        for (size_t b = 0; b < StructureSize; ++b)
            if (current_[i][b] != edited_[i][b]) structure.written.set(b);
        structure.changes = FieldChanges(codec, i, current_[i], edited_[i]);
    }
    return plan;
}

} // namespace qzr
