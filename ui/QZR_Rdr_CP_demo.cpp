// QZR Rudder Control Panel on virtual pedals: every window can be seen and used without the
// hardware. The pedals reboot after every write and come back, as the real ones do, and move
// slowly by themselves so their live axes can be watched.
// --situation=NAME plays one of the situations in which the pedals cannot be used.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <string>

#include "cli/StandardOptions.h"
#include "hid/sim/DemoMotion.h"
#include "hid/sim/Situations.h"
#include "ui/Startup.h"

namespace {

const qzr::cli::TProgramInfo Info{
    "qzr-rudder-panel-demo",
    "usage: qzr-rudder-panel-demo [--help | --version] [--situation=NAME] [Qt options]\n"
    "The rudder control panel on virtual pedals, for trying every window without the\n"
    "hardware. The virtual controller reboots after each write and comes back as the real\n"
    "one does, and the pedals move by themselves so their live axes can be watched.\n"
    "--situation=NAME plays one of the situations in which the pedals cannot be used:\n"
    "connected (the default), no-access, busy, no-hidraw, no-pedals, monitor-down;\n"
    "noisy: connected pedals at rest, the left toe brake with noise and spikes, for the\n"
    "axis check (\"Проверка осей…\"), the same on every run.\n"
    "On Linux it needs a display (X11 or Wayland).\n"};

constexpr int ExitUsage = 64;
const std::string SituationOption = "--situation=";

// The situation named on the command line; "connected" when none is.
std::string SituationOf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(SituationOption, 0) == 0)
            return argument.substr(SituationOption.size());
    }
    return "connected";
}

bool IsKnownSituation(const std::string& name) {
    for (const std::string& known : qzr::sim::SituationNames())
        if (known == name)
            return true;
    return false;
}

using qzr::sim::TEmulatedPedals;

void KeepMoving(const std::shared_ptr<TEmulatedPedals>& pedals, const std::string& situation) {
    auto* timer = new QTimer(QCoreApplication::instance());
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout,
                     [weak = std::weak_ptr<TEmulatedPedals>(pedals), clock, move = qzr::sim::MotionOf(situation)] {
        if (auto moving = weak.lock()) move(*moving, double(clock->elapsed()) / 1000.0);
    });
    QObject::connect(timer, &QObject::destroyed, [clock] { delete clock; });
    timer->start(qzr::sim::DemoMoveIntervalMs);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = qzr::cli::AnswerStandardOptions(argc, argv, Info))
        return *status;
    const std::string situation = SituationOf(argc, argv);
    if (!IsKnownSituation(situation)) {
        std::string names;
        for (const std::string& name : qzr::sim::SituationNames())
            names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "%s: unknown situation \"%s\"; one of: %s\n", argv[0],
                     situation.c_str(), names.c_str());
        return ExitUsage;
    }
    return qzr::RunProgram(argc, argv, [&situation](qzr::IEventPoster& poster) {
        auto platform = std::make_unique<qzr::sim::TSimulatedPlatform>(poster);
        qzr::sim::TPedalsOnBus pedals;
        qzr::sim::StageSituation(*platform, situation, &pedals);
        if (pedals) KeepMoving(pedals, situation);
        return platform;
    }, true);
}
