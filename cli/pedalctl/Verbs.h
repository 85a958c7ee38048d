#pragma once
// The verbs of qzr-pedalctl. Each returns the exit status; results go to standard output,
// messages to standard error.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ApplyPlan.h"
#include "hid/HidPlatform.h"
#include "hid/sim/EmulatedPedals.h"

namespace qzr::pedalctl {

struct TCommonOptions {
    std::optional<std::string> demoFile;   // --demo[=FILE]
    std::string demoSituation = "connected";   // --situation=NAME: how the virtual pedals move
    // Tests make the virtual pedals misbehave here before the verb runs.
    std::function<void(sim::TEmulatedPedals&)> prepareDemo;
    // Tests reach pedals of their own through the system's HID services here (stand-in
    // libraries); unset, the system's own services are used.
    std::function<std::unique_ptr<IHidPlatform>()> makePlatform;
};

int Show(const TCommonOptions& common, bool json);
int Save(const TCommonOptions& common, const std::string& file);
int Diff(const TCommonOptions& common, const std::string& file, const std::string& file2,
         bool withUnitWords);
int Apply(const TCommonOptions& common, const std::string& file, const TApplyOptions& options,
          bool dryRun);
int Set(const TCommonOptions& common, const std::vector<std::string>& assignments, bool dryRun);
int Reboot(const TCommonOptions& common);
int Calibrate(const TCommonOptions& common, const std::string& step);
int FactoryReset(const TCommonOptions& common);

} // namespace qzr::pedalctl
