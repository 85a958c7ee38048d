/*
 * Keeps one ordered table of named situations, each a stage function that plugs emulated devices
 * into a TSimulatedPlatform and returns the pedals it plugged, or none. SituationNames copies the
 * names from that table once, in table order. StageSituation runs the first stage whose name
 * matches, so both agree on which names exist. Fault codes come from SystemFaults, so a situation
 * yields the error codes of the system it is built for.
 */
#include "hid/sim/Situations.h"

#include <functional>
#include <utility>

#include "hid/sim/SystemFaults.h"

namespace qzr::sim {

namespace {

// A keyboard goes on the bus first, then pedals that refuse every open with `error`. The bus is
// therefore not empty, and the pedals are listed yet cannot be opened.
TPedalsOnBus PlugRefusingPedals(TSimulatedPlatform& platform, int error) {
    auto pedals = std::make_shared<TEmulatedPedals>();
    pedals->openRefusal = TOpenRefusal::All;
    pedals->refusalErrno = error;
    platform.PlugKeyboard();
    platform.Plug(pedals);
    return pedals;
}

using TStage = std::function<TPedalsOnBus(TSimulatedPlatform&)>;

const std::vector<std::pair<std::string, TStage>>& Situations() {
    static const std::vector<std::pair<std::string, TStage>> situations = {
        {"connected", [](TSimulatedPlatform& p) { p.PlugKeyboard(); return p.PlugPedals(); }},
        // Connected; the pedals rest with noise and spikes (see DemoMotion's MotionOf).
        {"noisy", [](TSimulatedPlatform& p) { p.PlugKeyboard(); return p.PlugPedals(); }},
        {"no-access", [](TSimulatedPlatform& p) { return PlugRefusingPedals(p, SystemFaults().accessDenied); }},
        {"busy", [](TSimulatedPlatform& p) { return PlugRefusingPedals(p, SystemFaults().busy); }},
        {"no-hidraw", [](TSimulatedPlatform&) { return TPedalsOnBus(); }},
        {"no-pedals",
         [](TSimulatedPlatform& p) {
             p.PlugKeyboard();
             p.PlugMouse();
             return TPedalsOnBus();
         }},
        {"monitor-down",
         [](TSimulatedPlatform& p) {
             // Set before anything is plugged, so the plugs below already happen with
             // notifications reported as failed.
             p.notificationError = SystemFaults().notificationsDown;
             p.PlugKeyboard();
             return p.PlugPedals();
         }},
    };
    return situations;
}

} // namespace

const std::vector<std::string>& SituationNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& situation : Situations())
            list.push_back(situation.first);
        return list;
    }();
    return names;
}

// Returns false on an unknown name without touching the platform; `pedals` may be null when the
// caller only wants the staging.
bool StageSituation(TSimulatedPlatform& platform, const std::string& name, TPedalsOnBus* pedals) {
    for (const auto& [situationName, stage] : Situations()) {
        if (situationName == name) {
            TPedalsOnBus plugged = stage(platform);
            if (pedals) *pedals = std::move(plugged);
            return true;
        }
    }
    return false;
}

} // namespace qzr::sim
