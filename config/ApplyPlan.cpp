/*
 * Builds a TApplyPlan by comparing the pedals' structure bytes with the file's, member by member.
 * For each structure the file holds, the members an apply writes are copied into target (when the
 * structure is selected) and marked in `written`, and the other members that differ go to `kept`.
 * A structure the file lacks keeps the pedals' bytes. FieldChanges decodes both sides to list the
 * changed fields, and Mismatches uses it to compare read-back bytes with what was meant.
 */
#include "config/ApplyPlan.h"

namespace qzr {

namespace {

void MarkMember(std::bitset<StructureSize>& bytes, const TStructureMember& member) {
    for (size_t i = 0; i < member.size; ++i) bytes.set(member.offset + i);
}

// FromFile members are always written, UnitWord members only when the unit's words are taken, and
// every other role never.
bool Writes(const TStructureMember& member, bool takeUnitWords) {
    return member.role == TMemberRole::FromFile ||
           (member.role == TMemberRole::UnitWord && takeUnitWords);
}

// A structure the file lacks stays as the pedals hold it, with nothing to compare.
TStructurePlan PlanAbsent(const TStructureBytes& pedals, bool selected) {
    TStructurePlan plan;
    plan.selected = selected;
    plan.inFile = false;
    plan.current = plan.target = pedals;
    return plan;
}

TStructurePlan PlanStructure(TStructureCodec& codec, size_t index, const TStructureBytes& pedals,
                             const TStructureBytes& file, bool takeUnitWords, bool selected) {
    TStructurePlan plan;
    plan.selected = selected;
    plan.current = plan.target = pedals;
    for (const TStructureMember& member : StructureMembers(index)) {
        const uint16_t pedalsValue = MemberValue(member, pedals);
        const uint16_t fileValue = MemberValue(member, file);
        // A member that is not written is recorded as kept only when the file's value differs from
        // the pedals'.
        if (!Writes(member, takeUnitWords)) {
            if (pedalsValue != fileValue)
                plan.kept.push_back({member.name, pedalsValue, fileValue,
                                     member.role == TMemberRole::UnitWord});
            continue;
        }
        // The bytes are marked even for an unselected structure, but target changes only for a
        // selected one. An unselected structure therefore has target equal to current and an empty
        // change list.
        MarkMember(plan.written, member);
        if (selected)
            for (size_t i = 0; i < member.size; ++i)
                plan.target[member.offset + i] = file[member.offset + i];
    }
    plan.changes = FieldChanges(codec, index, plan.current, plan.target);
    return plan;
}

} // namespace

std::vector<TFieldChange> FieldChanges(TStructureCodec& codec, size_t index,
                                       const TStructureBytes& from, const TStructureBytes& to) {
    std::vector<TFieldChange> changes;
    // Equal bytes return at once without decoding.
    if (from == to) return changes;
    const std::vector<TFieldValue> before = codec.Decode(index, from);
    const std::vector<TFieldValue> after = codec.Decode(index, to);
    // Fields are paired by position; if one decode yields more fields, the extra ones are not
    // compared.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i].value != after[i].value)
            changes.push_back({before[i].name, before[i].text, after[i].text});
    return changes;
}

std::vector<TFieldChange> TStructurePlan::Mismatches(TStructureCodec& codec, size_t index,
                                                     const TStructureBytes& readBack) const {
    // meant starts as the read-back bytes, so the bytes the apply did not write always agree; only
    // the written bytes take the target's values. A written byte meant as 16 but read back as 17
    // shows up as the field covering it.
    TStructureBytes meant = readBack;
    for (size_t i = 0; i < StructureSize; ++i)
        if (written.test(i)) meant[i] = target[i];
    return FieldChanges(codec, index, meant, readBack);
}

bool TApplyPlan::Changes() const {
    for (const TStructurePlan& plan : structures)
        if (plan.Changes()) return true;
    return false;
}

TApplyPlan PlanApply(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
                     const TPedalConfig& file, const TApplyOptions& options) {
    TApplyPlan plan;
    // The pedals' identity comes from their global structure and is compared with the unit the
    // file was saved from.
    plan.sameUnit = UnitIdentityOf(pedals[siGlobal]).SameUnit(file.Unit());
    // The unit's words are taken when the file is this unit's own, or when takeUnitWords forces
    // it.
    plan.unitWordsTaken = plan.sameUnit || options.takeUnitWords;
    for (size_t i = 0; i < StructureCount; ++i)
        plan.structures[i] = file.present.test(i)
                                 ? PlanStructure(codec, i, pedals[i], file.structures[i], plan.unitWordsTaken,
                                                 options.only.test(i))
                                 : PlanAbsent(pedals[i], options.only.test(i));
    return plan;
}

} // namespace qzr
