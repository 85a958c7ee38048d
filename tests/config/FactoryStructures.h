#pragma once
// The virtual pedals' factory structures, as the pedals hold them and a file keeps them.
#include <algorithm>
#include <array>

#include "config/PedalConfig.h"
#include "hid/sim/EmulatedPedals.h"

namespace qzr::test {

inline std::array<TStructureBytes, StructureCount> FactoryStructures(uint16_t serialNumber = 0x04D2) {
    sim::TEmulatedPedals pedals(serialNumber);
    std::array<TStructureBytes, StructureCount> structures{};
    for (size_t i = 0; i < StructureCount; ++i) {
        const auto& bytes = pedals.Structure(StructureKinds()[i].id);
        std::copy(bytes.begin(), bytes.end(), structures[i].begin());
    }
    return structures;
}

} // namespace qzr::test
