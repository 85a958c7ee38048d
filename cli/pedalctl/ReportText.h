#pragma once
// What qzr-pedalctl prints: the decoded structures, what an apply would change, and what it did.
#include <ostream>

#include "config/ConfigApplier.h"

namespace qzr::pedalctl {

// Every field of every structure, as the windows show it.
void PrintConfig(std::ostream& out, TStructureCodec& codec, const TPedalConfig& config);
// The fields that would change, structure by structure, and what is kept and why.
void PrintPlan(std::ostream& out, const TApplyPlan& plan, const TUnitIdentity& pedals,
               const TUnitIdentity& file);
// What each structure came to.
void PrintReport(std::ostream& out, const TApplyReport& report);

} // namespace qzr::pedalctl
