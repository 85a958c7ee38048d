#pragma once
// Pedals left alone that are not quite still, for seeing what the axis check finds: the rudder
// and the right toe brake rest almost without noise, the left toe brake rests near the start
// of its travel with Gaussian noise, and now and then jumps for one to three reports and comes
// back to where it was. The same seed gives the same reports.
#include <array>
#include <cstdint>
#include <random>

#include "hid/sim/EmulatedPedals.h"

namespace qzr::sim {

class TNoisyRest {
public:
    static constexpr uint32_t DefaultSeed = 2026;
    static constexpr uint16_t RudderRest = 2048;
    static constexpr double LeftBrakeRest = 8.0;
    static constexpr double LeftBrakeDeviation = 3.0;   // logical units, of 1023
    static constexpr uint16_t SpikeHeight = 160;

    explicit TNoisyRest(uint32_t seed = DefaultSeed) : random_(seed) {}

    // rudder, left brake, right brake of the next report.
    std::array<uint16_t, 3> Next();
    // Sends the next report.
    void Move(TEmulatedPedals& pedals);

private:
    uint32_t Below(uint32_t bound);   // 0 .. bound-1, the same on every standard library
    double Gaussian();                // mean 0, deviation 1

    std::mt19937 random_;
    uint32_t untilSpike_ = 12;
    uint32_t spikeLeft_ = 0;
    uint16_t held_ = 0;               // the left brake before the spike, which it comes back to
    bool returning_ = false;
};

} // namespace qzr::sim
