#pragma once
// How the virtual pedals move by themselves in the demos, so their live axes can be watched:
// the rudder swings from side to side in six seconds, the brakes are pressed in turn.
#include "hid/sim/EmulatedPedals.h"

namespace qzr::sim {

constexpr int DemoMoveIntervalMs = 40;

// Sends the input report of the pedals' position `seconds` after the demo started.
void MovePedals(TEmulatedPedals& pedals, double seconds);

} // namespace qzr::sim
