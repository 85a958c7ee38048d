/*
 * Produces a repeatable stream of resting pedal positions from one seeded Mersenne Twister and
 * sends them as input reports. Each call draws the rudder (2047 to 2049) and the right brake (0 or
 * 1) first, then the left brake. The left brake comes from a small state machine: Gaussian rest, a
 * countdown to a spike, one to three raised reports, then one report back at the held value.
 */
#include "hid/sim/NoisyRest.h"

#include <algorithm>
#include <cmath>

namespace qzr::sim {

// The standard library's distributions differ between implementations; the engine does not.
uint32_t TNoisyRest::Below(uint32_t bound) { return uint32_t(random_() % bound); }

double TNoisyRest::Gaussian() {
    constexpr double Pi = 3.14159265358979;
    // Adding 1 and dividing by 2^32+1 keeps u1 strictly above 0, so the log stays finite.
    const double u1 = (double(random_()) + 1.0) / 4294967297.0;
    const double u2 = double(random_()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * Pi * u2);
}

std::array<uint16_t, 3> TNoisyRest::Next() {
    const uint16_t rudder = uint16_t(RudderRest - 1 + Below(3));
    const uint16_t right = uint16_t(Below(2));
    uint16_t left = 0;
    if (spikeLeft_ > 0) {
        --spikeLeft_;
        left = uint16_t(held_ + SpikeHeight);
        returning_ = spikeLeft_ == 0;
    } else if (returning_) {
        returning_ = false;
        left = held_;
    } else {
        left = uint16_t(std::clamp(std::lround(LeftBrakeRest + LeftBrakeDeviation * Gaussian()), 0L,
                                   long(TEmulatedPedals::BrakeMax)));
        if (--untilSpike_ == 0) {
            held_ = left;
            spikeLeft_ = 1 + Below(3);
            untilSpike_ = 20 + Below(41);
        }
    }
    return {rudder, left, right};
}

void TNoisyRest::Move(TEmulatedPedals& pedals) {
    const std::array<uint16_t, 3> axes = Next();
    pedals.SetAxes(axes[0], axes[1], axes[2]);
}

} // namespace qzr::sim
