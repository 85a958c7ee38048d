#pragma once
// What every verb of qzr-pedalctl works on: the pedals on the machine (or the virtual ones of
// --demo), reached through the core as the main window reaches them, on the tool's own loop.
#include <memory>
#include <optional>
#include <string>

#include "cli/PollLoop.h"
#include "backup/BackupKeeper.h"
#include "cli/pedalctl/DemoController.h"
#include "config/ConfigApplier.h"
#include "link/PedalLink.h"

namespace qzr::pedalctl {

// Message boxes on a terminal: messages go to standard error, questions take a set answer.
class TConsoleMessages : public IUserMessages {
public:
    bool answer = false;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& question) override;
};

class TPedalctlSession {
public:
    // demoFile: nullopt for the real pedals, "" for virtual pedals kept in memory only. The
    // real pedals are reached through `platform`, or the system's HID services when none.
    // Throws EConfigFileError for a demo file that cannot be taken.
    // demoSituation: how the virtual pedals move ("connected", "noisy"). A platform given
    // stands in for the system's HID services (tests).
    explicit TPedalctlSession(const std::optional<std::string>& demoFile,
                              const std::string& demoSituation = "connected",
                              std::unique_ptr<IHidPlatform> platform = nullptr);
    ~TPedalctlSession();

    // Runs the start-up listing; ExitDone when the pedals can be used, else ExitNoPedals with
    // the reason and the advice on standard error.
    int Connect();

    TPedalLink& Link() { return *link_; }
    TConfigApplier& Applier() { return *applier_; }
    cli::TPollLoop& Loop() { return loop_; }
    IHidPlatform& Platform() { return *platform_; }
    TConsoleMessages& Messages() { return messages_; }
    TDemoController* Demo() { return demo_.get(); }
    // Keeps what every write replaces; the virtual pedals' backups apart from the user's.
    TBackupKeeper& Backups() { return *backups_; }

private:
    cli::TPollLoop loop_;
    TSteadyTickCounter ticks_;
    TConsoleMessages messages_;
    std::unique_ptr<IHidPlatform> platform_;
    std::unique_ptr<TDemoController> demo_;
    std::unique_ptr<TPedalLink> link_;
    std::unique_ptr<TConfigApplier> applier_;
    std::unique_ptr<TBackupKeeper> backups_;
};

} // namespace qzr::pedalctl
