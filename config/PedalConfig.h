#pragma once
// The pedals' whole configuration as read from the controller: the four structures, and what a
// file records of where and when they were read.
#include <cstdint>
#include <string>

#include "config/StructureLayout.h"

namespace qzr {

struct TPedalConfig {
    std::array<TStructureBytes, StructureCount> structures{};
    int32_t featureReportLength = 0;
    std::string programVersion;   // of the program that saved it
    std::string savedAt;          // ISO 8601, UTC

    TUnitIdentity Unit() const { return UnitIdentityOf(structures[siGlobal]); }
};

} // namespace qzr
