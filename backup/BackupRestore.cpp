/*
 * Decides whether a backup may go to the connected pedals and turns it into an apply plan against
 * their current structures. CanRestore rejects unusable copies and those of another unit.
 * ChangedFieldCount sums the changes of the selected structures only.
 */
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

TApplyPlan RestorePlan(TStructureCodec& codec, const TBackup& backup,
                       const std::array<TStructureBytes, StructureCount>& pedals) {
    TApplyOptions options;
    // Unit words are taken from the backup, which CanRestore has tied to this same unit.
    options.takeUnitWords = true;
    return PlanApply(codec, pedals, backup.content.config, options);
}

size_t ChangedFieldCount(const TApplyPlan& plan) {
    size_t count = 0;
    for (const TStructurePlan& structure : plan.structures)
        if (structure.selected) count += structure.changes.size();
    return count;
}

} // namespace qzr
