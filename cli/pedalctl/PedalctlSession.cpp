/*
 * Puts together what every verb uses: a HID platform, its event loop, the pedal link, a config
 * applier and a backup keeper. The platform is simulated through a demo controller when a demo
 * file is given, otherwise the supplied or system platform. Each later object is built on the ones
 * before it, and the destructor tears them down in reverse. Connect runs pending events, then
 * accepts the pedals only when a device with feature reports is present, and otherwise prints why
 * none is usable.
 */
#include "cli/pedalctl/PedalctlSession.h"

#include <cstdio>

#include "cli/Version.h"
#include "cli/pedalctl/ExitStatus.h"
#include "hid/SystemHidPlatform.h"
#include "link/ConnectionHints.h"
#include "link/PedalIds.h"

namespace qzr::pedalctl {

void TConsoleMessages::ShowMessage(const std::string& text) {
    std::fprintf(stderr, "qzr-pedalctl: %s\n", text.c_str());
}

// The prompt text is ignored; every confirmation returns the preset answer.
bool TConsoleMessages::Confirm(const std::string&) { return answer; }

TPedalctlSession::TPedalctlSession(const std::optional<std::string>& demoFile, const std::string& demoSituation,
                                   std::unique_ptr<IHidPlatform> platform) {
    if (demoFile) {
        auto simulated = std::make_unique<sim::TSimulatedPlatform>(loop_);
        demo_ = std::make_unique<TDemoController>(*simulated, *demoFile, demoSituation);
        platform_ = std::move(simulated);
    } else {
        platform_ = platform ? std::move(platform) : MakeSystemHidPlatform();
    }
    // The notification descriptor is watched before the link exists, so device arrivals are
    // dispatched through the loop from the start.
    loop_.Watch(platform_->NotificationFd(), [this] { platform_->DispatchNotifications(); });
    link_ = std::make_unique<TPedalLink>(*platform_, loop_, messages_, ticks_, loop_);
    applier_ = std::make_unique<TConfigApplier>(*link_->connection, link_->channel, ticks_, loop_);
    backups_ = std::make_unique<TBackupKeeper>(link_->channel, demoFile.has_value());
    backups_->programVersion = cli::ProgramVersion;
    backups_->OnProblem = [](const std::string& problem) { std::fprintf(stderr, "qzr-pedalctl: %s\n", problem.c_str()); };
}

// The explicit resets tear down dependants first and the demo controller last, whatever order the
// members are declared in.
TPedalctlSession::~TPedalctlSession() {
    backups_.reset();
    applier_.reset();
    link_.reset();
    demo_.reset();
}

int TPedalctlSession::Connect() {
    // RunPending gives queued device notifications a chance to reach the link before the device is
    // checked.
    loop_.RunPending();
    if (link_->connection->Device() && link_->channel.FeatureReportsSupported()) return ExitDone;
    std::string why;
    if (link_->connection->Device()) {
        why = MsgFeatureReportsNotSupported;
    } else {
        const TDeviceDiagnosis diagnosis =
            DiagnoseDevice(link_->HidCtl.LastListing(), PedalsVendorID, PedalsProductID);
        why = ExplainPedalsAbsence(diagnosis, PedalsUdevRuleInstalled());
        // The generic message stands in when the diagnosis explains nothing; the hidinfo note is
        // added either way.
        if (why.empty()) why = MsgControllerNotFound;
        why += "\n\n" + HidinfoNote();
    }
    std::fprintf(stderr, "qzr-pedalctl: %s\n", why.c_str());
    return ExitNoPedals;
}

} // namespace qzr::pedalctl
