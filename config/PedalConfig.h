#pragma once
// The pedals' whole configuration as read from the controller: the four structures, and what a
// file records of where and when they were read.
#include <bitset>
#include <cstdint>
#include <string>

#include "config/StructureLayout.h"

namespace qzr {

struct TPedalConfig {
    std::array<TStructureBytes, StructureCount> structures{};
    // The structures the configuration holds. A backup taken before a write may have read only
    // some of them from the pedals; the others are zeros in its file and no configuration at
    // all, so nothing ever writes them or counts them as differences.
    std::bitset<StructureCount> present = std::bitset<StructureCount>().set();
    int32_t featureReportLength = 0;
    std::string programVersion;   // of the program that saved it
    std::string savedAt;          // ISO 8601, UTC

    TUnitIdentity Unit() const { return UnitIdentityOf(structures[siGlobal]); }
};

} // namespace qzr
