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

// What restoring it would write: the structures it read, since the plan leaves the others be.
TApplyPlan RestorePlan(TStructureCodec& codec, const TBackup& backup,
                       const std::array<TStructureBytes, StructureCount>& pedals);

// The fields a plan changes, over all structures.
size_t ChangedFieldCount(const TApplyPlan& plan);

} // namespace qzr
