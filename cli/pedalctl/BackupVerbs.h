#pragma once
// qzr-pedalctl's verbs for the backups kept before every write: list them, bring one back.
#include "cli/pedalctl/Verbs.h"

namespace qzr::pedalctl {

// The connected unit's backups (every unit's with `all`, which needs no pedals), newest first.
int Backups(const TCommonOptions& common, bool json, bool all);
// Applies backup `number` (1 the newest) of the connected unit as `apply` applies a file.
int Restore(const TCommonOptions& common, int number, bool dryRun);

} // namespace qzr::pedalctl
