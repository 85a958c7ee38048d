#pragma once
// Bringing a backup back: the structures it read from the pedals, applied through the apply
// engine with everything of the unit, since a backup is always of the same unit.
#include <array>
#include <string>

#include "backup/BackupStore.h"
#include "config/ApplyPlan.h"

namespace qzr {

// False with the reason when the backup cannot go to these pedals: unusable, or of another unit.
bool CanRestore(const TBackup& backup, const TUnitIdentity& pedals, std::string& why);

// The backup as a file to apply: the structures it read, the others as the pedals hold them
// now, so that only what it kept can change.
TPedalConfig RestoreTarget(const TBackup& backup, const std::array<TStructureBytes, StructureCount>& pedals);

// What restoring it would write.
TApplyPlan RestorePlan(TStructureCodec& codec, const TBackup& backup,
                       const std::array<TStructureBytes, StructureCount>& pedals);

// The fields a plan changes, over all structures.
size_t ChangedFieldCount(const TApplyPlan& plan);

} // namespace qzr
