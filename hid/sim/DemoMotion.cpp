/*
 * Moves the demo pedals either from elapsed time or from a shared noise generator, chosen by the
 * situation's name.
 */
#include "hid/sim/DemoMotion.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "hid/sim/NoisyRest.h"

namespace qzr::sim {

void MovePedals(TEmulatedPedals& pedals, double seconds) {
    constexpr double Pi = 3.14159265358979;
    const double swing = std::sin(2 * Pi * seconds / 6.0);
    // Both brakes follow one eight-second sine, the left taking its positive half and the right
    // its negative half, squared; at 2 s the left brake is full and the right is 0.
    const double left = std::pow(std::max(0.0, std::sin(2 * Pi * seconds / 8.0)), 2);
    const double right = std::pow(std::max(0.0, -std::sin(2 * Pi * seconds / 8.0)), 2);
    // 0.5 ± 0.45 keeps the rudder between 5% and 95% of RudderMax; at 1.5 s the swing is 1, giving
    // 0.95·RudderMax.
    pedals.SetAxes(uint16_t(std::lround((0.5 + 0.45 * swing) * TEmulatedPedals::RudderMax)),
                   uint16_t(std::lround(left * TEmulatedPedals::BrakeMax)),
                   uint16_t(std::lround(right * TEmulatedPedals::BrakeMax)));
}

TPedalMotion MotionOf(const std::string& situation) {
    if (situation == "noisy") {
        auto noise = std::make_shared<TNoisyRest>();
        // The generator is shared by every copy of the returned function, so all copies continue
        // one sequence; the time argument is ignored.
        return [noise](TEmulatedPedals& pedals, double) { noise->Move(pedals); };
    }
    return MovePedals;
}

} // namespace qzr::sim
