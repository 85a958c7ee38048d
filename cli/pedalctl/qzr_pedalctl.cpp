// qzr-pedalctl: the rudder pedals' configuration from the command line: show it, keep it in a
// file, compare and restore it, set single values, reboot, calibrate, reset, watch the axes.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/StandardOptions.h"
#include "cli/pedalctl/AxisVerbs.h"
#include "cli/pedalctl/BackupVerbs.h"
#include "cli/pedalctl/ExitStatus.h"
#include "cli/pedalctl/Verbs.h"

namespace {

using namespace qzr::pedalctl;

// The help text, handed to AnswerStandardOptions through Info; CLI11's own help flag is removed in
// the constructor, so --help prints this.
const char* const Usage =
    "usage: qzr-pedalctl [--demo[=FILE] [--situation=noisy]] VERB [ARGUMENTS]\n"
    "       qzr-pedalctl --help | --version\n"
    "The rudder pedals' configuration (HID 16c0:0612) from the command line.\n"
    "Verbs:\n"
    "  show [--json]              the configuration, field by field (--json: as a file)\n"
    "  save FILE                  keeps the configuration in FILE (- for standard output)\n"
    "  diff FILE [FILE2]          what applying FILE would change in the pedals (or in\n"
    "                             FILE2's configuration); --with-unit-words as for apply\n"
    "  apply FILE [--dry-run] [--only global,rudder,left-brake,right-brake]\n"
    "             [--with-unit-words]\n"
    "                             writes what differs, structure by structure, waiting for\n"
    "                             the pedals' reboot after each, then reads everything back;\n"
    "                             the words KD_High, KdLow, Bias of another unit's file are\n"
    "                             kept unless --with-unit-words is given\n"
    "  set NAME=VALUE... [--dry-run]\n"
    "                             enters values as the windows do; NAME is global.FIELD,\n"
    "                             rudder.FIELD, left-brake.FIELD or right-brake.FIELD\n"
    "  reboot                     reboots the controller\n"
    "  calibrate start|finish|cancel\n"
    "  factory-reset --yes        writes the factory settings\n"
    "  watch [--count N] [--seconds S] [--record FILE]\n"
    "                             the axes' positions, a line per batch of input reports;\n"
    "                             --record keeps every report in FILE (CSV; - for standard\n"
    "                             output, the lines then go to standard error)\n"
    "  check [--rest [S] | --sweep [S]] [--input FILE] [--json]\n"
    "                             records the axes and judges them: --rest (the default)\n"
    "                             S seconds off the pedals (10), --sweep S seconds pressing\n"
    "                             each pedal fully (15); noise, spikes, travel reached and\n"
    "                             the dead zones and filter degree they call for; --input\n"
    "                             judges a recording of watch --record, without pedals\n"
    "  backups [--json] [--all]   the backups of the connected pedals (--all: of every unit,\n"
    "                             no pedals needed), newest first: number, local time, reason,\n"
    "                             the structures that differ from the pedals now\n"
    "  restore [N] [--dry-run]    applies backup N (1, the newest, by default) as apply does,\n"
    "                             with the unit's own words\n"
    "Before every write (apply, set, restore, factory-reset) the configuration it replaces is\n"
    "kept as a file in $XDG_STATE_HOME/qzr-rudder-panel/backups (~/.local/state/... when unset;\n"
    "%LOCALAPPDATA%\\qzr-rudder-panel\\backups on Windows; demo-backups with --demo), at most\n"
    "100 per unit. A backup that cannot be written is told on standard error and stops nothing.\n"
    "--demo[=FILE] runs on virtual pedals; with FILE their configuration is kept in FILE\n"
    "(made with factory values when missing), so successive runs see one controller;\n"
    "a run on FILE waits while another run uses it.\n"
    "--situation=noisy makes them rest with a noisy, spiking left toe brake.\n"
    "Exit status:\n"
    "  0   done (diff: no differences; check: every axis ok)\n"
    "  1   diff found differences; check found an axis that is not ok\n"
    "  2   no usable pedals (the reason and the advice on standard error)\n"
    "  3   the file (or recording) is unreadable or invalid (restore: no such backup, or an\n"
    "      unusable one)\n"
    "  4   a write failed, the pedals did not come back after a write or read back\n"
    "      different, or the apply was interrupted (Ctrl+C: the structure being written\n"
    "      is finished first; a second Ctrl+C ends at once)\n"
    "  5   a value was refused\n"
    "  64  a wrong command line\n";

const qzr::cli::TProgramInfo Info{"qzr-pedalctl", Usage};

// Holds the CLI11 app and the variables its options write into. The options are bound to these
// members by reference, so the object must stay where it is from construction through Run. The
// subcommand pointers point into app and stay null until the constructor sets them.
struct TCommandLine {
    CLI::App app{"qzr-pedalctl", "qzr-pedalctl"};
    std::optional<std::string> demo;
    std::string situation = "connected";
    qzr::pedalctl::TWatchOptions watchOptions;
    std::optional<double> rest, sweep;
    std::string input;
    bool json = false, dryRun = false, withUnitWords = false, yes = false, all = false;
    std::string file, file2, step;
    std::vector<std::string> only, assignments;
    int count = 0, backupNumber = 1;
    CLI::App* show = nullptr;
    CLI::App* save = nullptr;
    CLI::App* diff = nullptr;
    CLI::App* apply = nullptr;
    CLI::App* set = nullptr;
    CLI::App* reboot = nullptr;
    CLI::App* calibrate = nullptr;
    CLI::App* factoryReset = nullptr;
    CLI::App* watch = nullptr;
    CLI::App* backups = nullptr;
    CLI::App* restore = nullptr;
    CLI::App* check = nullptr;

    TCommandLine() {
        // With no name given, the help flag is removed; main answers --help before parsing.
        app.set_help_flag();
        // CLI11 reads "/name" as an option on Windows; here it is always a file's path.
        app.allow_windows_style_options(false);
        // Exactly one verb is required; none, or a second one, makes parse throw, which main turns
        // into ExitUsage.
        app.require_subcommand(1);
        // Fallthrough lets options of the main app follow the verb, so "show --demo" parses as
        // "--demo show".
        app.fallthrough();
        // --demo takes zero or one value. Run looks at whether it was given at all, and a bare
        // --demo ends up as the empty file name: virtual pedals kept in memory only.
        app.add_option("--demo", demo)->expected(0, 1)->default_str("");
        // Any name other than "connected" or "noisy" is a parse error.
        app.add_option("--situation", situation)->check(CLI::IsMember({"connected", "noisy"}));
        show = app.add_subcommand("show");
        show->add_flag("--json", json);
        save = app.add_subcommand("save");
        save->add_option("FILE", file)->required();
        diff = app.add_subcommand("diff");
        diff->add_option("FILE", file)->required();
        diff->add_option("FILE2", file2);
        diff->add_flag("--with-unit-words", withUnitWords);
        apply = app.add_subcommand("apply");
        apply->add_option("FILE", file)->required();
        apply->add_flag("--dry-run", dryRun);
        // Values are split at commas and each is checked, so "--only rudder,left-brake" gives two
        // keys, and an unknown key is a parse error.
        apply->add_option("--only", only)->delimiter(',')->check(
            CLI::IsMember({"global", "rudder", "left-brake", "right-brake"}));
        apply->add_flag("--with-unit-words", withUnitWords);
        set = app.add_subcommand("set");
        // The positional collects every NAME=VALUE after the verb; required means at least one.
        set->add_option("NAME=VALUE", assignments)->required();
        set->add_flag("--dry-run", dryRun);
        reboot = app.add_subcommand("reboot");
        calibrate = app.add_subcommand("calibrate");
        calibrate->add_option("STEP", step)->required()->check(CLI::IsMember({"start", "finish", "cancel"}));
        factoryReset = app.add_subcommand("factory-reset");
        factoryReset->add_flag("--yes", yes);
        watch = app.add_subcommand("watch");
        // PositiveNumber refuses zero and negatives; count stays 0 when --count is not given.
        watch->add_option("--count", count)->check(CLI::PositiveNumber);
        watch->add_option("--seconds", watchOptions.seconds)->check(CLI::PositiveNumber);
        watch->add_option("--record", watchOptions.recordFile);
        check = app.add_subcommand("check");
        // --rest and --sweep take zero or one value and exclude each other, so giving both is a
        // parse error.
        auto* restOption = check->add_option("--rest", rest)->expected(0, 1)->check(CLI::PositiveNumber);
        check->add_option("--sweep", sweep)->expected(0, 1)->check(CLI::PositiveNumber)->excludes(restOption);
        check->add_option("--input", input);
        check->add_flag("--json", json);
        backups = app.add_subcommand("backups");
        backups->add_flag("--json", json);
        backups->add_flag("--all", all);
        restore = app.add_subcommand("restore");
        // N stays 1, the newest backup, when it is not given.
        restore->add_option("N", backupNumber)->check(CLI::PositiveNumber);
        restore->add_flag("--dry-run", dryRun);
    }

    // --rest or --sweep alone names the mode (and the default time); with a number, the time.
    qzr::pedalctl::TCheckOptions CheckOptions() const {
        qzr::pedalctl::TCheckOptions options;
        // The mode comes from whether --sweep was given, not from its value. "check --sweep 20"
        // gives Sweep for 20 s; "check --rest 5" gives Rest for 5 s; plain "check" gives Rest for
        // DefaultRestSeconds.
        const bool sweeping = check->count("--sweep") > 0;
        options.mode = sweeping ? qzr::diag::TCheckMode::Sweep : qzr::diag::TCheckMode::Rest;
        options.seconds = sweeping ? sweep.value_or(qzr::pedalctl::DefaultSweepSeconds)
                                   : rest.value_or(qzr::pedalctl::DefaultRestSeconds);
        options.inputFile = input;
        options.json = json;
        return options;
    }

    qzr::TApplyOptions ApplyOptions() const {
        qzr::TApplyOptions options;
        options.takeUnitWords = withUnitWords;
        // With no --only the default mask, every structure, is kept. Otherwise it is cleared and
        // only the named structures are set: "--only rudder" leaves a single bit.
        if (!only.empty()) {
            options.only.reset();
            for (const std::string& key : only) options.only.set(qzr::StructureIndexOfKey(key));
        }
        return options;
    }
};

// Prints the message and a pointer to --help on standard error and returns ExitUsage, code 64 in
// the usage text.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "qzr-pedalctl: %s\nПодробнее: qzr-pedalctl --help\n", message.c_str());
    return ExitUsage;
}

int Run(TCommandLine& line) {
    TCommonOptions common;
    // Given without a value, --demo means virtual pedals kept in memory only.
    if (line.app.count("--demo")) common.demoFile = line.demo.value_or("");
    // --situation given explicitly without --demo is refused before anything is opened. The
    // default "connected" is passed on in every case.
    if (line.app.count("--situation") && !common.demoFile)
        return UsageError("--situation бывает только у виртуальных педалей (--demo)");
    common.demoSituation = line.situation;
    // A subcommand pointer tests true only when that verb was parsed; require_subcommand(1) makes
    // exactly one of them true.
    if (*line.show) return Show(common, line.json);
    if (*line.save) return Save(common, line.file);
    if (*line.diff) return Diff(common, line.file, line.file2, line.withUnitWords);
    if (*line.apply) return Apply(common, line.file, line.ApplyOptions(), line.dryRun);
    if (*line.set) return Set(common, line.assignments, line.dryRun);
    if (*line.reboot) return Reboot(common);
    if (*line.calibrate) return Calibrate(common, line.step);
    // Without --yes the reset is refused as a usage error, before any pedals are opened.
    if (*line.factoryReset)
        return line.yes ? FactoryReset(common)
                        : UsageError("factory-reset стирает настройки педалей: подтвердите это ключом --yes");
    if (*line.backups) return Backups(common, line.json, line.all);
    if (*line.restore) return Restore(common, line.backupNumber, line.dryRun);
    if (*line.check) return Check(common, line.CheckOptions());
    // --count is bound to line.count rather than to watchOptions, so it is copied here. Watch is
    // reached only when no other verb matched.
    line.watchOptions.count = line.count;
    return Watch(common, line.watchOptions);
}

} // namespace

int main(int argc, char** argv) {
    // The console is switched to UTF-8 first, so that every message after it, the Cyrillic ones
    // included, prints readably.
    qzr::cli::UseUtf8Console();
    // --help and --version are answered here, before CLI11 parses; a status means the run ends
    // with it.
    if (const std::optional<int> status = qzr::cli::AnswerStandardOptions(argc, argv, Info))
        return *status;
    TCommandLine line;
    try {
        line.app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Every CLI11 parse error, a missing verb or a refused value included, becomes ExitUsage
        // with CLI11's message.
        return UsageError(e.what());
    }
    return Run(line);
}
