// qzr-pedalctl's axis verbs through the executable: the check on the noisy virtual pedals, a
// recording written by watch and judged without pedals, bad recordings and command lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/pedalctl/AxisVerbs.h"
#include "cli/pedalctl/ExitStatus.h"
#include "diagnostics/Recording.h"
#include "tests/support/CommandLine.h"

namespace qzr::pedalctl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PedalctlCheckTest : public ::testing::Test {
protected:
    fs::path folder;
    struct TRun {
        int status = -1;
        std::string out, err;
    };

    void SetUp() override { folder = test::MakeTestFolder("qzr-pedalctl-check-"); }
    void TearDown() override { fs::remove_all(folder); }

    TRun Run(const std::string& arguments) const {
        // The shell writes standard error into a file that each run overwrites.
        const fs::path err = folder / "stderr.txt";
        const test::TCommandRun finished =
            test::RunCommandLine(std::string(QZR_PEDALCTL) + " " + arguments + " 2>" + err.string());
        return {finished.status, finished.out, ReadText(err)};
    }
    // The demo controller file lives in the test folder, and the noisy situation gives the virtual
    // pedals their noise and spikes.
    std::string Noisy() const { return "--demo=" + (folder / "controller.json").string() + " --situation=noisy"; }
    fs::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }
};

TEST_F(PedalctlCheckTest, FindsTheNoisyBrakeAndItsSpikesAndNothingElse) {
    // ExitFound means at least one axis is not ok, and the instruction to the user goes to
    // standard error so the JSON on standard output stays parseable.
    const TRun run = Run(Noisy() + " check --rest 3 --json");
    ASSERT_EQ(run.status, ExitFound) << run.err;
    EXPECT_NE(run.err.find("Не касайтесь педалей"), std::string::npos) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(report["format"], "qzr-rudder-pedals-check");
    EXPECT_EQ(report["version"], 1);
    EXPECT_EQ(report["mode"], "rest");
    EXPECT_GT(report["reports"].get<int>(), 20);
    // The test expects a measurement lasting more than 1500 ms and more than 20 reports.
    EXPECT_GT(report["duration_ms"].get<int>(), 1500);
    const json& axes = report["axes"];
    EXPECT_EQ(axes["rudder"]["verdict"], json::array({"ok"}));
    EXPECT_EQ(axes["right-brake"]["verdict"], json::array({"ok"}));
    EXPECT_EQ(axes["left-brake"]["verdict"], json::array({"noisy", "spikes"}));
    EXPECT_GE(axes["left-brake"]["spikes"].get<int>(), 1);
    // For the noisy brake the advice raises both the filter and the dead zone, while the quiet
    // rudder's dead-zone advice stays 0.
    EXPECT_GE(axes["left-brake"]["advice"]["CentCalibFiltr_Filter"].get<int>(), 2);
    EXPECT_GT(axes["left-brake"]["advice"]["DeadZoneLow"].get<int>(), 0);
    EXPECT_EQ(axes["rudder"]["advice"]["DeadZoneLow"], 0);
    for (const char* figure : {"samples", "min", "max", "mean", "median", "stddev", "peak_to_peak",
                               "peak_to_peak_percent", "reached_low_percent", "reached_high_percent",
                               "distinct_values", "smallest_step"})
        EXPECT_TRUE(axes["left-brake"].contains(figure)) << figure;
}

TEST_F(PedalctlCheckTest, ARecordingOfWatchIsJudgedWithoutPedals) {
    const fs::path recording = folder / "rest.csv";
    // watch records three axes for about 2 seconds; the test expects more than 20 rows in that
    // time.
    const TRun watch = Run(Noisy() + " watch --seconds 2 --record " + recording.string());
    ASSERT_EQ(watch.status, ExitDone) << watch.err;
    EXPECT_NE(watch.out.find("Rudder="), std::string::npos) << "the lines it shows today";
    const diag::TRecording read = diag::LoadRecording(recording.string());
    EXPECT_EQ(read.axes.size(), 3u);
    EXPECT_GT(read.Rows(), 20u);

    // The recording is judged with no --demo at all, and the noisy left brake still makes the
    // status ExitFound.
    const TRun text = Run("check --input " + recording.string());
    EXPECT_EQ(text.status, ExitFound) << text.err;
    EXPECT_NE(text.out.find("Левый тормоз (left-brake): шумит в покое, выбросы\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Руль (rudder): в порядке\n"), std::string::npos) << text.out;
    const TRun sweep = Run("check --sweep --json --input " + recording.string());
    EXPECT_EQ(json::parse(sweep.out)["mode"], "sweep");
    // A sweep judgement of a recording made at rest finds the rudder's travel short.
    EXPECT_EQ(json::parse(sweep.out)["axes"]["rudder"]["verdict"], json::array({"short-travel"}));
}

TEST_F(PedalctlCheckTest, RecordingToStandardOutputMovesTheLinesToStandardError) {
    // With --record - the CSV takes standard output, so the live axis lines must move to standard
    // error.
    const TRun run = Run(Noisy() + " watch --seconds 1 --record -");
    ASSERT_EQ(run.status, ExitDone) << run.err;
    EXPECT_NO_THROW(diag::RecordingFromText(run.out)) << run.out;
    EXPECT_NE(run.err.find("Rudder="), std::string::npos);
    const fs::path copy = Write("copy.csv", run.out);
    EXPECT_EQ(Run("check --input " + copy.string()).status, ExitFound);
}

TEST_F(PedalctlCheckTest, QuietRecordingIsOk) {
    // A minimal valid recording: header, one axis with range 0 to 4095, the column line, and three
    // rows within one count of each other.
    const fs::path quiet = Write("quiet.csv", "# qzr-rudder-pedals recording 1\n# axis rudder 0 4095\ntime_ms,rudder\n"
                                              "0,2047\n1,2048\n2,2047\n");
    const TRun run = Run("check --input " + quiet.string());
    EXPECT_EQ(run.status, ExitDone) << run.err;
    EXPECT_NE(run.out.find("Совет: ничего менять не нужно"), std::string::npos) << run.out;
}

TEST_F(PedalctlCheckTest, BadRecordingsAreRefusedWithTheirLine) {
    const fs::path backwards = Write("backwards.csv", "# qzr-rudder-pedals recording 1\n# axis rudder 0 4095\n"
                                                      "time_ms,rudder\n5,1\n4,1\n");
    const TRun run = Run("check --input " + backwards.string());
    EXPECT_EQ(run.status, ExitBadFile);
    EXPECT_NE(run.err.find("backwards.csv: строка 5: время идёт назад"), std::string::npos) << run.err;
    // A refused recording produces no report at all on standard output.
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(Run("check --input " + (folder / "missing.csv").string()).status, ExitBadFile);
    // A missing file and a folder given as a file both count as bad files, not as usage errors.
    EXPECT_EQ(Run("check --input " + folder.string()).status, ExitBadFile);
}

TEST_F(PedalctlCheckTest, CommandLineMistakes) {
    for (const std::string& arguments :
         {std::string("check --rest 5 --sweep 5"), std::string("--demo check --rest 0"),
          std::string("--situation=noisy check"), std::string("--demo --situation=windy check"),
          std::string("--demo watch --seconds -1"), std::string("check --frobnicate")}) {
        SCOPED_TRACE(arguments);
        const TRun run = Run(arguments);
        // Every mistake gets the same usage status and the pointer to --help.
        EXPECT_EQ(run.status, ExitUsage);
        EXPECT_NE(run.err.find("Подробнее: qzr-pedalctl --help"), std::string::npos) << run.err;
    }
    const TRun help = Run("--help");
    EXPECT_NE(help.out.find("check found an axis that is not ok"), std::string::npos);
}

TEST_F(PedalctlCheckTest, NoUsablePedals) {
    TCommonOptions refusing;
    refusing.demoFile = "";
    // The demo pedals refuse every open, so Check, called in-process, must report that there are
    // no usable pedals.
    refusing.prepareDemo = [](sim::TEmulatedPedals& pedals) { pedals.openRefusal = sim::TOpenRefusal::All; };
    ::testing::internal::CaptureStderr();
    const int status = Check(refusing, TCheckOptions{diag::TCheckMode::Rest, 1, "", false});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, ExitNoPedals) << err;
}

} // namespace
} // namespace qzr::pedalctl
