/*
 * Provides the virtual pedals of demo mode. Emulated pedals are built from a config file when it
 * exists, or with factory values otherwise. With a file named, a file lock is held for the
 * controller's life, and every structure change is stored back to the file. KeepMoving drives
 * motion by reposting a step on the event poster at a fixed interval. Through a weak pointer, the
 * steps end once the pedals are gone.
 */
#include "cli/pedalctl/DemoController.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "cli/Version.h"
#include "config/ConfigFile.h"
#include "hid/sim/DemoMotion.h"

namespace qzr::pedalctl {

namespace {

// Builds emulated pedals with the file's serial and copies every structure in, keyed by
// StructureKinds id.
std::shared_ptr<sim::TEmulatedPedals> PedalsOf(const TPedalConfig& config) {
    auto pedals = std::make_shared<sim::TEmulatedPedals>(config.Unit().UID_SerN);
    for (size_t i = 0; i < StructureCount; ++i) {
        sim::TEmulatedPedals::TStructure bytes;
        std::copy(config.structures[i].begin(), config.structures[i].end(), bytes.begin());
        pedals->SetStructure(StructureKinds()[i].id, bytes);
    }
    return pedals;
}

void MoveOn(const std::weak_ptr<sim::TEmulatedPedals>& weak, IEventPoster& poster,
            std::chrono::steady_clock::time_point start, const sim::TPedalMotion& move) {
    // Once the pedals are destroyed, lock() fails and the chain of posted steps stops.
    const auto pedals = weak.lock();
    if (!pedals) return;
    move(*pedals, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Each step passes the seconds elapsed since start to the motion. The lambda keeps `poster` by
    // reference, so the poster must outlive the chain.
    poster.PostDelayed(sim::DemoMoveIntervalMs, [weak, &poster, start, move] { MoveOn(weak, poster, start, move); });
}

} // namespace

TDemoController::TDemoController(sim::TSimulatedPlatform& platform, std::string file, std::string situation)
    : file_(std::move(file)), situation_(std::move(situation)) {
    // The lock is taken before the exists check and the load, so another run's store cannot
    // interleave with them.
    if (!file_.empty())
        lock_ = std::make_unique<TFileLock>(file_, [this] {
            std::fprintf(stderr, "qzr-pedalctl: виртуальные педали %s заняты другим запуском "
                                 "qzr-pedalctl; ожидание его конца\n", file_.c_str());
        });
    const bool stored = !file_.empty() && std::filesystem::exists(file_);
    pedals_ = stored ? PedalsOf(LoadConfigFile(file_)) : std::make_shared<sim::TEmulatedPedals>();
    if (!file_.empty()) {
        // A missing file is created at once with factory values; a failure here is not caught and
        // leaves the constructor as EConfigFileError.
        if (!stored) Store();
        // A failed store must not break the transfer that caused it; the user is told.
        pedals_->OnStructuresChanged = [this, alive = alive_] {
            if (!*alive) return;
            try {
                Store();
            } catch (const EConfigFileError& e) {
                std::fprintf(stderr, "qzr-pedalctl: %s\n", e.what());
            }
        };
    }
    platform.Plug(pedals_);
}

TDemoController::~TDemoController() {
    *alive_ = false;
    pedals_->OnStructuresChanged = nullptr;
}

// Snapshots every structure, the declared feature length, the program version and a UTC timestamp;
// SaveConfigFile replaces the whole file.
void TDemoController::Store() {
    TPedalConfig config;
    for (size_t i = 0; i < StructureCount; ++i) {
        const auto& bytes = pedals_->Structure(StructureKinds()[i].id);
        std::copy(bytes.begin(), bytes.end(), config.structures[i].begin());
    }
    config.featureReportLength = pedals_->DeclaredFeatureLength();
    config.programVersion = cli::ProgramVersion;
    config.savedAt = UtcTimestamp();
    SaveConfigFile(file_, config);
}

void TDemoController::KeepMoving(IEventPoster& poster) {
    MoveOn(pedals_, poster, std::chrono::steady_clock::now(), sim::MotionOf(situation_));
}

} // namespace qzr::pedalctl
