#pragma once
// The check's advice as changes to the pedals: each advised field raised to its advice where
// the pedals hold less, never lowered, entered as the windows enter values; a plan the preview
// shows and the apply engine writes like any other.
#include <array>
#include <string>
#include <vector>

#include "config/ApplyPlan.h"
#include "diagnostics/Analysis.h"

namespace qzr::diag {

// "rudder.DeadZoneLow" = "25" and so on: only the fields the advice raises.
struct TAdvisedValue {
    std::string name;
    int value = 0;
};
std::vector<TAdvisedValue> AdvisedValues(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
                                         const std::vector<const TCheckReport*>& reports);

// Throws ERecordSetError when the record set refuses a value (it never should: advice stays
// within each field's range).
TApplyPlan AdvicePlan(TStructureCodec& codec, const std::array<TStructureBytes, StructureCount>& pedals,
                      const std::vector<const TCheckReport*>& reports);

} // namespace qzr::diag
