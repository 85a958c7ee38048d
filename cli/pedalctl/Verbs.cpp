/*
 * Implements the verbs: each opens a session through Connect, reads the pedals or loads a file,
 * prints to standard output and returns an exit status. Apply and Set hold a backup operation and
 * a TAttendedWrite while the applier writes, then Finish prints the report and turns the failure
 * into a status. Diff builds a plan without writing. Reboot, Calibrate and FactoryReset act on the
 * session's link directly. Every error message goes through Complain.
 */
#include "cli/pedalctl/Verbs.h"

#include <cstdio>
#include <iostream>

#include "cli/Version.h"
#include "cli/pedalctl/ExitStatus.h"
#include "cli/pedalctl/PedalctlSession.h"
#include "cli/pedalctl/ReportText.h"
#include "cli/pedalctl/VerbSupport.h"
#include "config/ConfigFile.h"
#include "config/StructureEditor.h"

namespace qzr::pedalctl {

void Complain(const std::string& message) {
    std::fprintf(stderr, "qzr-pedalctl: %s\n", message.c_str());
}

// A demo file that cannot be taken throws from the session's constructor; that becomes ExitBadFile
// with no session.
TConnected Connect(const TCommonOptions& common) {
    TConnected result;
    try {
        result.session = std::make_unique<TPedalctlSession>(
            common.demoFile, common.demoSituation, common.makePlatform ? common.makePlatform() : nullptr);
    } catch (const EConfigFileError& e) {
        Complain(e.what());
        result.status = ExitBadFile;
        return result;
    }
    // prepareDemo runs only with virtual pedals, and before the start-up listing, so what a test
    // sets up is already in place when Connect lists the pedals.
    if (common.prepareDemo && result.session->Demo()) common.prepareDemo(result.session->Demo()->Pedals());
    result.status = result.session->Connect();
    return result;
}

namespace {

// The read configuration is stamped with the program version and the current UTC time, so what
// Show --json and Save print carries them. A failed read is told here; callers turn false into
// ExitNoPedals.
bool ReadPedals(TPedalctlSession& session, TPedalConfig& config) {
    std::string error;
    if (!session.Applier().ReadConfig(config, error)) {
        Complain(error);
        return false;
    }
    config.programVersion = cli::ProgramVersion;
    config.savedAt = UtcTimestamp();
    return true;
}

// "-" reads standard input. Every load error is reported prefixed with the source's name, and the
// caller turns false into ExitBadFile.
bool LoadFile(const std::string& path, TPedalConfig& config) {
    try {
        config = path == "-" ? LoadConfigFromStream(stdin, "стандартный ввод") : LoadConfigFile(path);
        return true;
    } catch (const EConfigFileError& e) {
        Complain((path == "-" ? std::string("стандартный ввод") : path) + ": " + e.what());
        return false;
    }
}

} // namespace

int Finish(const TApplyReport& report) {
    PrintReport(std::cout, report);
    if (report.Succeeded()) return ExitDone;
    Complain(report.failureText);
    // Only a NoPedals failure gives ExitNoPedals; every other failure, interruption included,
    // gives ExitNotApplied.
    return report.failure == TApplyFailure::NoPedals ? ExitNoPedals : ExitNotApplied;
}

namespace {

void TellRebootWaits(TConfigApplier& applier) {
    // Assigning OnProgress replaces any handler the applier already had; only the WaitingForReboot
    // stage prints, with the count of structures written so far and to write.
    applier.OnProgress = [](const TApplyProgress& p) {
        if (p.stage == TApplyStage::WaitingForReboot)
            std::fprintf(stderr, "qzr-pedalctl: записана структура %s (%d из %d), ожидание "
                                 "перезагрузки контроллера\n",
                         StructureName(p.structure).c_str(), p.written, p.toWrite);
    };
}

} // namespace

TAttendedWrite::TAttendedWrite(TPedalctlSession& session)
    : interrupts_(session.Loop(), [&applier = session.Applier()] { applier.RequestStop(); }) {
    TellRebootWaits(session.Applier());
}

int Show(const TCommonOptions& common, bool json) {
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    TPedalConfig config;
    if (!ReadPedals(*c.session, config)) return ExitNoPedals;
    if (json)
        std::cout << ConfigToText(config);
    else
        PrintConfig(std::cout, c.session->Applier().Codec(), config);
    return ExitDone;
}

int Save(const TCommonOptions& common, const std::string& file) {
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    TPedalConfig config;
    if (!ReadPedals(*c.session, config)) return ExitNoPedals;
    if (file == "-") {
        std::cout << ConfigToText(config) << std::flush;
        // The stream is checked after the flush, so a failed write to standard output gives
        // ExitBadFile rather than ExitDone.
        return std::cout ? ExitDone : ExitBadFile;
    }
    try {
        SaveConfigFile(file, config);
    } catch (const EConfigFileError& e) {
        Complain(e.what());
        return ExitBadFile;
    }
    std::cout << "Настройки педалей (серийный номер " << config.Unit().UID_SerN << ") сохранены в "
              << file << "\n";
    return ExitDone;
}

int Diff(const TCommonOptions& common, const std::string& file, const std::string& file2,
         bool withUnitWords) {
    TPedalConfig from, to;
    // FILE is loaded first, so a bad FILE ends the diff before any pedals are opened.
    if (!LoadFile(file, to)) return ExitBadFile;
    TConnected c;
    if (!file2.empty()) {
        // With FILE2, FILE's structures take the pedals' place as the current side and FILE2 is
        // the configuration planned against them; no session is opened.
        from = to;
        if (!LoadFile(file2, to)) return ExitBadFile;
    } else {
        c = Connect(common);
        if (c.status != ExitDone) return c.status;
        if (!ReadPedals(*c.session, from)) return ExitNoPedals;
    }
    // What either file lacks is nothing to compare.
    to.present &= from.present;
    // A fresh codec serves here because decoding does not need the pedals; with two files the
    // session stays empty.
    TStructureCodec codec;
    TApplyOptions options;
    options.takeUnitWords = withUnitWords;
    const TApplyPlan plan = PlanApply(codec, from.structures, to, options);
    PrintPlan(std::cout, plan, from.Unit(), to.Unit());
    // ExitDifferent when any structure changes. options.only keeps its default of every structure,
    // so every structure can count.
    return plan.Changes() ? ExitDifferent : ExitDone;
}

int Apply(const TCommonOptions& common, const std::string& file, const TApplyOptions& options,
          bool dryRun) {
    TPedalConfig config;
    if (!LoadFile(file, config)) return ExitBadFile;
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    TConfigApplier& applier = c.session->Applier();
    // The backup operation lives until the function returns, so it spans the whole Apply call.
    const TBackupKeeper::TOperation backup(&c.session->Backups(), TBackupReason::PedalctlApply);
    const TAttendedWrite attended(*c.session);
    const TApplyReport report = applier.Apply(config, options, dryRun);
    // After a NoPedals or ReadFailed failure the plan is not printed. Otherwise the pedals'
    // identity is taken from the global structure's current bytes in the plan.
    if (report.failure != TApplyFailure::NoPedals && report.failure != TApplyFailure::ReadFailed)
        PrintPlan(std::cout, report.plan, UnitIdentityOf(report.plan.structures[siGlobal].current),
                  config.Unit());
    return Finish(report);
}

int Set(const TCommonOptions& common, const std::vector<std::string>& assignments, bool dryRun) {
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    std::array<TStructureBytes, StructureCount> pedals{};
    std::string error;
    if (!c.session->Applier().ReadAll(pedals, error)) {
        Complain(error);
        return ExitNoPedals;
    }
    TStructureEditor editor(pedals);
    for (const std::string& assignment : assignments) {
        // The split is at the first '=', so "a=b=c" enters the value "b=c" for "a". A missing '='
        // throws the same error the editor throws, so both end in ExitValueRefused. The first
        // refused assignment stops the verb before anything is written.
        const size_t equals = assignment.find('=');
        try {
            if (equals == std::string::npos)
                throw ERecordSetError("«" + assignment + "»: нужно ИМЯ=ЗНАЧЕНИЕ");
            editor.Enter(assignment.substr(0, equals), assignment.substr(equals + 1));
        } catch (const ERecordSetError& e) {
            Complain(e.what());
            return ExitValueRefused;
        }
    }
    TConfigApplier& applier = c.session->Applier();
    // The backup operation is taken only once every assignment was accepted.
    const TBackupKeeper::TOperation backup(&c.session->Backups(), TBackupReason::PedalctlSet);
    const TApplyPlan plan = editor.Plan(applier.Codec());
    const TUnitIdentity unit = UnitIdentityOf(pedals[siGlobal]);
    // One identity is passed for both sides.
    PrintPlan(std::cout, plan, unit, unit);
    const TAttendedWrite attended(*c.session);
    return Finish(applier.Execute(plan, dryRun));
}

int Reboot(const TCommonOptions& common) {
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    // ExitDone is returned as soon as the call returns; nothing here waits for the controller to
    // come back.
    c.session->Link().connection->BitBtn1Click();
    return ExitDone;
}

int Calibrate(const TCommonOptions& common, const std::string& step) {
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    // Any step other than "start" or "finish" sends cmdCalibrCancel; the command line admits only
    // the three names.
    const uint8_t command = step == "start" ? cmdCalibrStart : step == "finish" ? cmdCalibrFinish : cmdCalibrCancel;
    c.session->Link().channel.SendCommand(command, 0);
    return ExitDone;
}

int FactoryReset(const TCommonOptions& common) {
    TConnected c = Connect(common);
    if (c.status != ExitDone) return c.status;
    // Set before the call, so a Confirm from inside the handler gets a yes.
    c.session->Messages().answer = true;   // --yes answered the window's question
    c.session->Link().connection->BitBtn2Click();
    return ExitDone;
}

} // namespace qzr::pedalctl
