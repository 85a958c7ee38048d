// qzr-pedalctl on virtual pedals kept in a file: the verbs in process where the pedals must
// misbehave, the executable itself for its command line and exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/pedalctl/ExitStatus.h"
#include "cli/pedalctl/Verbs.h"
#include "config/ConfigFile.h"
#include "tests/support/CommandLine.h"

namespace qzr::pedalctl {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as text. A file that cannot be opened gives an empty string rather than an
// error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result of one run of the executable. status stays -1 unless a run sets it.
struct TRun {
    int status = -1;
    std::string out, err;
};

// Each test gets its own fresh folder holding the virtual controller's file, so no pedal state
// passes between tests. The executable reaches that file through --demo, and in-process verbs
// reach it through demo.demoFile.
class PedalctlTest : public ::testing::Test {
protected:
    fs::path folder;
    fs::path controller;   // the virtual controller's own file
    TCommonOptions demo;

    void SetUp() override {
        folder = test::MakeTestFolder("qzr-pedalctl-");
        controller = folder / "controller.json";
        // The in-process options point at the same file that the executable's --demo option names,
        // so both paths see one controller.
        demo.demoFile = controller.string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // The executable, with its standard output and error.
    TRun Run(const std::string& arguments) const {
        // Standard error goes to a file in the test folder because the command runner returns only
        // standard output. Each run overwrites that file.
        const fs::path err = folder / "stderr.txt";
        // The arguments are pasted into a shell command line as they are, so a test can add its
        // own redirection, as in "save - >file".
        const std::string command = std::string(QZR_PEDALCTL) + " " + arguments + " 2>" + err.string();
        const test::TCommandRun finished = test::RunCommandLine(command);
        TRun run;
        run.status = finished.status;
        run.out = finished.out;
        run.err = ReadText(err);
        return run;
    }
    std::string Demo() const { return "--demo=" + controller.string(); }
    // A file that sets dead zones and the filter of the rudder and the LED zone of a brake.
    fs::path TunedFile() {
        const fs::path tuned = folder / "tuned.json";
        // CentCalibFiltr_Filter=5 puts 5 in bits 3 to 5 of that byte. The factory 148 (0x94) keeps
        // its other bits as 0x84 and gains 0x28, giving the 172 the diffs expect. DeadZoneLow goes
        // 15 -> 25.
        EXPECT_EQ(Run(Demo() + " set rudder.DeadZoneLow=25 rudder.CentCalibFiltr_Filter=5 "
                               "left-brake.AUX_LedOn=true").status, ExitDone);
        EXPECT_EQ(Run(Demo() + " save " + tuned.string()).status, ExitDone);
        // The reset must come after the save. Saving after the reset would give a file equal to
        // the factory pedals, with no difference to test.
        EXPECT_EQ(Run(Demo() + " factory-reset --yes").status, ExitDone);
        return tuned;
    }
};

// A full round trip through the executable. diff sees the tuned file's changes, a dry run reports
// them without writing, apply writes and verifies only the two structures that differ, and a diff
// afterwards finds nothing.
TEST_F(PedalctlTest, SaveResetApplyRestoresTheConfiguration) {
    const fs::path tuned = TunedFile();
    const TRun before = Run(Demo() + " diff " + tuned.string());
    EXPECT_EQ(before.status, ExitDifferent);
    EXPECT_NE(before.out.find("Руль (rudder):\n  CentCalibFiltr: 148 -> 172\n  DeadZoneLow: 15 -> 25\n"),
              std::string::npos) << before.out;
    EXPECT_NE(before.out.find("  AUX_LedOn: False -> True\n"), std::string::npos);

    const TRun dry = Run(Demo() + " apply --dry-run " + tuned.string());
    EXPECT_EQ(dry.status, ExitDone);
    EXPECT_NE(dry.out.find("Руль (rudder): будет записана\n"), std::string::npos) << dry.out;
    // The second diff still differs, which shows the dry run left the controller file as it was.
    EXPECT_EQ(Run(Demo() + " diff " + tuned.string()).status, ExitDifferent) << "a dry run writes nothing";

    const TRun applied = Run(Demo() + " apply " + tuned.string());
    EXPECT_EQ(applied.status, ExitDone) << applied.err;
    // TunedFile left Global and the right brake untouched, so only the rudder and the left brake
    // are written. The report lists all four structures in structure order.
    EXPECT_NE(applied.out.find("Контроллер (global): без изменений\nРуль (rudder): записана и проверена\n"
                               "Левый КТ (left-brake): записана и проверена\nПравый КТ (right-brake): без изменений\n"),
              std::string::npos) << applied.out;
    // The progress text about the reboot wait goes to standard error, apart from the report on
    // standard output.
    EXPECT_NE(applied.err.find("ожидание перезагрузки контроллера"), std::string::npos);
    const TRun after = Run(Demo() + " diff " + tuned.string());
    EXPECT_EQ(after.status, ExitDone);
    EXPECT_EQ(after.out, "Изменений нет.\n");
    // Comparing the stored rudder bytes with the file's shows that the write reached the
    // controller file, not only the report.
    EXPECT_EQ(LoadConfigFile(controller.string()).structures[siRudder], LoadConfigFile(tuned.string()).structures[siRudder]);
}

TEST_F(PedalctlTest, ASetSaysWhileThePedalsReboot) {
    // A single set writes one structure, so its progress reads 1 of 1 before the reboot wait.
    const TRun set = Run(Demo() + " set rudder.DeadZoneLow=25");
    EXPECT_EQ(set.status, ExitDone) << set.err;
    EXPECT_NE(set.err.find("(1 из 1), ожидание перезагрузки контроллера"), std::string::npos) << set.err;
}

TEST_F(PedalctlTest, TwoFilesCompareWithoutPedals) {
    const fs::path tuned = TunedFile();
    const fs::path factory = folder / "factory.json";
    // "save -" writes the configuration to standard output, and the shell sends it into
    // factory.json. That gives a file of the state after TunedFile's reset.
    ASSERT_EQ(Run(Demo() + " save - >" + factory.string()).status, ExitDone);
    // With two files and no --demo, diff compares the files alone. A file compared against itself
    // ends with ExitDone.
    EXPECT_EQ(Run("diff " + factory.string() + " " + tuned.string()).status, ExitDifferent);
    EXPECT_EQ(Run("diff " + tuned.string() + " " + tuned.string()).status, ExitDone);
}

// A backup that read only Global and the rudder stores zeros for the brakes; loaded as any file
// it must neither write them nor count them as differences.
TEST_F(PedalctlTest, APartialBackupAppliesOnlyTheStructuresItRead) {
    const fs::path tuned = TunedFile();
    TPedalConfig backup = LoadConfigFile(tuned.string());
    // Zeroed brake bytes with their present bits cleared stand for a backup that never read the
    // brakes.
    backup.structures[siLeftBrake] = backup.structures[siRightBrake] = TStructureBytes{};
    backup.present.reset().set(siGlobal).set(siRudder);
    const fs::path partial = folder / "partial.json";
    SaveConfigFile(partial.string(), backup);
    const TPedalConfig before = LoadConfigFile(controller.string());
    // The row each unread brake gets in the diff. It is expected once for each brake, one after
    // the other.
    const std::string unread = "  все поля: остаётся как у педалей (в файле нет): не прочитана при резервном копировании\n";

    const TRun diff = Run(Demo() + " diff " + partial.string());
    EXPECT_EQ(diff.status, ExitDifferent);
    EXPECT_NE(diff.out.find("Руль (rudder):\n  CentCalibFiltr: 148 -> 172\n"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("Левый КТ (left-brake):\n" + unread + "Правый КТ (right-brake):\n" + unread),
              std::string::npos) << diff.out;

    const TRun applied = Run(Demo() + " apply " + partial.string());
    EXPECT_EQ(applied.status, ExitDone) << applied.err;
    EXPECT_NE(applied.out.find("Руль (rudder): записана и проверена\nЛевый КТ (left-brake): без изменений\n"
                               "Правый КТ (right-brake): без изменений\n"), std::string::npos) << applied.out;
    // Only the rudder differs from the pedals, so the progress shows 1 of 1 even though the file
    // also holds Global.
    EXPECT_NE(applied.err.find("(1 из 1)"), std::string::npos) << "one structure written: " << applied.err;
    const TPedalConfig after = LoadConfigFile(controller.string());
    EXPECT_EQ(after.structures[siRudder], backup.structures[siRudder]);
    // The brakes stay byte for byte as they were before the apply, even though the file holds
    // zeros for them.
    EXPECT_EQ(after.structures[siLeftBrake], before.structures[siLeftBrake]);
    EXPECT_EQ(after.structures[siRightBrake], before.structures[siRightBrake]);

    const TRun same = Run(Demo() + " diff " + partial.string());
    EXPECT_EQ(same.status, ExitDone) << same.out;
    EXPECT_NE(same.out.find("Изменений нет: ничего из этого не записывается.\n"), std::string::npos) << same.out;
    const fs::path now = folder / "now.json";
    ASSERT_EQ(Run(Demo() + " save " + now.string()).status, ExitDone);
    // The partial file against a full save: structures the first file lacks count as no
    // difference.
    EXPECT_EQ(Run("diff " + partial.string() + " " + now.string()).status, ExitDone)
        << "what the first file lacks is no difference either";
}

TEST_F(PedalctlTest, PedalsThatStayAwayEndWithStatus4AndSayWhatWasWritten) {
    const fs::path tuned = TunedFile();
    TCommonOptions misbehaving = demo;
    // Apply runs in process so that prepareDemo can make the emulated pedals misbehave, while
    // gtest's capture collects what Apply prints. The pedals never return after the rudder's
    // write, so the rudder is written but unverified and the left brake is not written.
    misbehaving.prepareDemo = [](sim::TEmulatedPedals& pedals) { pedals.stayAwayAfterReboot = true; };
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = Apply(misbehaving, tuned.string(), {}, false);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, ExitNotApplied);
    EXPECT_NE(out.find("Руль (rudder): записана, не проверена\nЛевый КТ (left-brake): не записана\n"),
              std::string::npos) << out;
    EXPECT_NE(err.find("Педали не вернулись за 15 с после записи структуры «Руль» (rudder)."), std::string::npos) << err;
}

TEST_F(PedalctlTest, AnotherUnitComingBackStopsTheApply) {
    const fs::path tuned = TunedFile();
    TCommonOptions misbehaving = demo;
    // After the reboot, a different serial number answers. 0x0777 is 1911 in decimal, against the
    // 1234 the expected message gives for the demo pedals.
    misbehaving.prepareDemo = [](sim::TEmulatedPedals& pedals) { pedals.serialNumberAfterReboot = 0x0777; };
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = Apply(misbehaving, tuned.string(), {}, false);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Standard output is still collected to end its capture, though only the error text is
    // checked.
    EXPECT_EQ(status, ExitNotApplied);
    EXPECT_NE(err.find("вернулись другие педали (серийный номер 1911 вместо 1234)"), std::string::npos) << err;
}

#ifndef _WIN32
// Ctrl+C as the first structure reaches the controller: that structure is finished (its reboot,
// the pedals' return, its check), nothing more is written, the report is printed, status 4.
TEST_F(PedalctlTest, CtrlCDuringAnApplyFinishesTheStructureBeingWritten) {
    const fs::path tuned = TunedFile();
    TCommonOptions interrupted = demo;
    // The hook wraps the emulator's existing OnStructuresChanged. It calls the old handler first
    // so the structure is stored, then raises SIGINT only while no reboot has happened, that is
    // during the first structure's store. The signal therefore arrives once.
    interrupted.prepareDemo = [](sim::TEmulatedPedals& pedals) {
        auto store = pedals.OnStructuresChanged;
        // store is captured by value because this lambda replaces OnStructuresChanged itself.
        // pedals is captured by reference, and the lambda lives inside that object.
        pedals.OnStructuresChanged = [store, &pedals] {
            if (store) store();
            if (pedals.Reboots() == 0) std::raise(SIGINT);
        };
    };
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = Apply(interrupted, tuned.string(), {}, false);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, ExitNotApplied);
    EXPECT_NE(out.find("Руль (rudder): записана и проверена\nЛевый КТ (left-brake): не записана\n"),
              std::string::npos) << out;
    EXPECT_NE(err.find("Запись остановлена по просьбе пользователя."), std::string::npos) << err;
    // The wait message shows that the interrupted structure still went through its reboot wait
    // before the apply stopped.
    EXPECT_NE(err.find("ожидание перезагрузки"), std::string::npos) << err;
    EXPECT_EQ(LoadConfigFile(controller.string()).structures[siRudder],
              LoadConfigFile(tuned.string()).structures[siRudder]) << "the rudder was written whole";
}

TEST_F(PedalctlTest, ASecondCtrlCEndsAtOnce) {
    const fs::path tuned = TunedFile();
    // The apply runs in the background. SIGINT goes to it at 0.5 s and again 0.2 s later, and the
    // shell prints its exit status from wait. The second signal must end it at once with 130, and
    // the 1.2 s bound leaves 0.5 s after that signal.
    const std::string command = "sh -c '" + std::string(QZR_PEDALCTL) + " " + Demo() + " apply " + tuned.string() +
                                " >/dev/null 2>&1 & pid=$!; sleep 0.5; kill -INT $pid; sleep 0.2; kill -INT $pid; "
                                "wait $pid; echo status=$?'";
    const auto start = std::chrono::steady_clock::now();
    const test::TCommandRun finished = test::RunCommandLine(command);
    EXPECT_NE(finished.out.find("status=130"), std::string::npos) << finished.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200)) << "not after the write";
}

// Two runs on one virtual controller at once take turns: neither change is lost.
TEST_F(PedalctlTest, TwoRunsOnOneDemoFileTakeTurns) {
    // One show runs alone before the two concurrent sets.
    ASSERT_EQ(Run(Demo() + " show").status, ExitDone);
    const std::string tool = QZR_PEDALCTL;
    // Both sets run in the background at the same time, each changing a different rudder byte. A
    // lost update would leave one of the two bytes at its old value.
    const test::TCommandRun both = test::RunCommandLine(
        "sh -c '" + tool + " " + Demo() + " set rudder.DeadZoneLow=25 >/dev/null 2>&1 & a=$!; " + tool + " " +
        Demo() + " set rudder.DeadZoneHigh=33 >/dev/null 2>&1 & b=$!; wait $a; echo a=$?; wait $b; echo b=$?'");
    EXPECT_NE(both.out.find("a=0"), std::string::npos) << both.out;
    EXPECT_NE(both.out.find("b=0"), std::string::npos) << both.out;
    const TPedalConfig stored = LoadConfigFile(controller.string());
    // Offsets 8 and 9 hold DeadZoneLow and DeadZoneHigh. Finding both new values shows that
    // neither run overwrote the other's change.
    EXPECT_EQ(stored.structures[siRudder][8], 25);
    EXPECT_EQ(stored.structures[siRudder][9], 33);
}

TEST_F(PedalctlTest, StandardInputHasTheFilesSizeLimit) {
    // Five million zero bytes are piped into "apply -". The tool must refuse them at its file-size
    // limit with status 3. 2>&1 puts the message into the captured output, and substr keeps a
    // failure message short.
    const test::TCommandRun run = test::RunCommandLine(
        "sh -c 'head -c 5000000 /dev/zero | " + std::string(QZR_PEDALCTL) + " " + Demo() + " apply - 2>&1; echo status=$?'");
    EXPECT_NE(run.out.find("стандартный ввод: Не удалось прочитать стандартный ввод: файл слишком велик"),
              std::string::npos) << run.out.substr(0, 400);
    EXPECT_NE(run.out.find("status=3"), std::string::npos);
}
#endif

TEST_F(PedalctlTest, RefusedValuesAndBadFilesChangeNothing) {
    ASSERT_EQ(Run(Demo() + " show").status, ExitDone);
    // A snapshot of the controller file after one show. Every case must leave that file
    // byte-identical.
    const std::string stored = ReadText(controller);
    // JSON that starts validly but is cut off after a comma.
    std::ofstream(folder / "broken.json") << "{\"format\": \"qzr-rudder-pedals\", \"version\": 1,";
    // Each case gives arguments, an exit status and a piece of the error text. In the first case a
    // valid value comes with an out-of-range one, and the whole set is refused: even
    // DeadZoneLow=25 is not written.
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {" set rudder.DeadZoneLow=25 rudder.DeadZoneHigh=999", ExitValueRefused,
         "999 is not a valid value for field 'DeadZoneHigh'. The allowed range is 0 to 255"},
        {" set rudder.DeadZoneLow=abc", ExitValueRefused, "'abc' is not a valid integer value for field 'DeadZoneLow'"},
        {" set rudder.NoSuchField=1", ExitValueRefused, "Field 'NoSuchField' not found"},
        {" set pedals.DeadZoneLow=1", ExitValueRefused, "должно начинаться с global., rudder."},
        {" set rudder.DeadZoneLow", ExitValueRefused, "нужно ИМЯ=ЗНАЧЕНИЕ"},
        {" apply BROKEN", ExitBadFile, "broken.json: Файл не в формате JSON: ошибка синтаксиса (строка 1"},
        {" apply MISSING", ExitBadFile, "missing.json: Не удалось прочитать файл"},
        {" diff BROKEN", ExitBadFile, "Файл не в формате JSON"},
    };
    for (const auto& c : cases) {
        std::string arguments = c.arguments;
        // BROKEN and MISSING are replaced by full paths into the test folder. missing.json is
        // never created.
        for (const auto& [name, file] : {std::pair{"BROKEN", "broken.json"}, std::pair{"MISSING", "missing.json"}})
            if (const size_t at = arguments.find(name); at != std::string::npos)
                arguments.replace(at, std::string(name).size(), (folder / file).string());
        SCOPED_TRACE(arguments);
        const TRun run = Run(Demo() + arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(ReadText(controller), stored) << "nothing was written to the pedals";
    }
}

TEST_F(PedalctlTest, CommandLineMistakesAreUsageErrors) {
    // Each of these must give ExitUsage, print the help hint on standard error and print nothing
    // on standard output. The list includes no arguments at all, unknown verbs and subcommands, a
    // factory reset without --yes, an unknown structure in --only, a watch count of 0, a bare
    // save, and an unknown show option.
    const char* mistakes[] = {
        "", "--demo", "frobnicate", "--demo factory-reset", "--demo calibrate sideways",
        "--demo apply x.json --only rudder,wheel", "--demo watch --count 0", "save",
        "--demo show --color",
    };
    for (const char* arguments : mistakes) {
        SCOPED_TRACE(arguments);
        const TRun run = Run(arguments);
        EXPECT_EQ(run.status, ExitUsage);
        EXPECT_NE(run.err.find("Подробнее: qzr-pedalctl --help"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    // A path from the root is a file on every system, not an option in Windows' style.
    const TRun rooted = Run("diff /qzr-no-such-folder/pedals.json");
    // A missing file under the root is a bad file, and its path appears in the message.
    EXPECT_EQ(rooted.status, ExitBadFile) << rooted.err;
    EXPECT_NE(rooted.err.find("qzr-no-such-folder"), std::string::npos) << rooted.err;
    const TRun help = Run("apply --help");
    EXPECT_EQ(help.status, ExitDone);
    // The help text lists the exit statuses. Status 4 is the one the failing applies above return
    // as ExitNotApplied.
    EXPECT_NE(help.out.find("  4   a write failed, the pedals did not come back after a write or read back\n"),
              std::string::npos);
    EXPECT_EQ(Run("--version").out, std::string("qzr-pedalctl ") + QZR_VERSION + "\n");
}

TEST_F(PedalctlTest, ShowAsJsonIsAConfigurationFile) {
    // show --json must parse back into a configuration whose structures equal the stored ones,
    // with a 17-byte feature report length. Plain show prints a header for each structure with its
    // id, followed by its fields.
    const TRun run = Run(Demo() + " show --json");
    ASSERT_EQ(run.status, ExitDone);
    const TPedalConfig shown = ConfigFromText(run.out);
    EXPECT_EQ(shown.structures, LoadConfigFile(controller.string()).structures);
    EXPECT_EQ(shown.featureReportLength, 17);
    const TRun text = Run(Demo() + " show");
    EXPECT_NE(text.out.find("Руль (rudder), id 16\n  N = 0\n  Len = 16\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  HID_UsageCalc = Rudder\n"), std::string::npos);
}

TEST_F(PedalctlTest, WatchPrintsTheMovingAxes) {
    const TRun run = Run(Demo() + " watch --count 3");
    ASSERT_EQ(run.status, ExitDone) << run.err;
    size_t lines = 0;
    // Counts lines by occurrences of "Rudder=", resuming the search one past each hit. --count 3
    // must give exactly three.
    for (size_t at = 0; (at = run.out.find("Rudder=", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 3u) << run.out;
    EXPECT_NE(run.out.find(" %)  Rx="), std::string::npos) << run.out;
}

TEST_F(PedalctlTest, CommandsSendTheButtonsFrames) {
    // The button commands only need to succeed. The set followed by factory-reset checks that the
    // reset brings DeadZoneLow back from 99 to 15.
    EXPECT_EQ(Run(Demo() + " reboot").status, ExitDone);
    EXPECT_EQ(Run(Demo() + " calibrate start").status, ExitDone);
    EXPECT_EQ(Run(Demo() + " calibrate cancel").status, ExitDone);
    ASSERT_EQ(Run(Demo() + " set rudder.DeadZoneLow=99").status, ExitDone);
    EXPECT_EQ(LoadConfigFile(controller.string()).structures[siRudder][8], 99);
    EXPECT_EQ(Run(Demo() + " factory-reset --yes").status, ExitDone);
    EXPECT_EQ(LoadConfigFile(controller.string()).structures[siRudder][8], 15) << "factory dead zone";
}

} // namespace
} // namespace qzr::pedalctl
