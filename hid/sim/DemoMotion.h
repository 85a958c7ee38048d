#pragma once
// How the virtual pedals move by themselves in the demos, so their live axes can be watched:
// the rudder swings from side to side in six seconds, the brakes are pressed in turn.
#include <functional>
#include <string>

#include "hid/sim/EmulatedPedals.h"

namespace qzr::sim {

constexpr int DemoMoveIntervalMs = 40;

// Sends the input report of the pedals' position `seconds` after the demo started.
void MovePedals(TEmulatedPedals& pedals, double seconds);

// How the pedals of a situation move: at rest with noise and spikes for "noisy" (each call
// sends the next report of one seeded sequence), else as MovePedals.
using TPedalMotion = std::function<void(TEmulatedPedals& pedals, double seconds)>;
TPedalMotion MotionOf(const std::string& situation);

} // namespace qzr::sim
