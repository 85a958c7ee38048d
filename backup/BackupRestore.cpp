#include "backup/BackupRestore.h"

namespace qzr {

bool CanRestore(const TBackup& backup, const TUnitIdentity& pedals, std::string& why) {
    if (!backup.usable) {
        why = "Резервная копия " + backup.fileName + " непригодна: " + backup.problem;
        return false;
    }
    if (!backup.content.config.Unit().SameUnit(pedals)) {
        why = "Резервная копия " + backup.fileName + " снята с других педалей (серийный номер " +
              std::to_string(backup.content.config.Unit().UID_SerN) + ").";
        return false;
    }
    return true;
}

TPedalConfig RestoreTarget(const TBackup& backup, const std::array<TStructureBytes, StructureCount>& pedals) {
    TPedalConfig target = backup.content.config;
    for (size_t i = 0; i < StructureCount; ++i)
        if (!backup.content.held[i]) target.structures[i] = pedals[i];
    return target;
}

TApplyPlan RestorePlan(TStructureCodec& codec, const TBackup& backup,
                       const std::array<TStructureBytes, StructureCount>& pedals) {
    TApplyOptions options;
    options.takeUnitWords = true;
    return PlanApply(codec, pedals, RestoreTarget(backup, pedals), options);
}

size_t ChangedFieldCount(const TApplyPlan& plan) {
    size_t count = 0;
    for (const TStructurePlan& structure : plan.structures)
        if (structure.selected) count += structure.changes.size();
    return count;
}

} // namespace qzr
