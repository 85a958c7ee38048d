// The recording file: what it writes reads back the same, and every way a file can be wrong
// is refused with its line named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "diagnostics/Recording.h"

namespace qzr::diag {
namespace {

namespace fs = std::filesystem;

// The header the writer emits for three axes: the format line with version 1, then one axis line
// per axis with its logical min and max.
const std::string Header = "# qzr-rudder-pedals recording 1\n"
                           "# axis rudder 0 4095\n"
                           "# axis left-brake 0 1023\n"
                           "# axis right-brake 0 1023\n";

// Three rows, two of them at time 1: equal times are taken, and only time going back is refused.
TRecording ThreeAxes() {
    TRecording recording;
    recording.axes = {{paRudder, 0, 4095}, {paLeftBrake, 0, 1023}, {paRightBrake, 0, 1023}};
    recording.Append(0, {2047, 0, 3});
    recording.Append(1, {2048, 0, 3});
    recording.Append(1, {4095, 1023, 0});
    return recording;
}

// The whole text: the header, a time_ms column followed by one column per axis in axis order, then
// one comma-separated row per Append, each line ending in a newline.
TEST(RecordingText, IsExactlyTheDocumentedShape) {
    EXPECT_EQ(RecordingToText(ThreeAxes()), Header + "time_ms,rudder,left-brake,right-brake\n"
                                                     "0,2047,0,3\n1,2048,0,3\n1,4095,1023,0\n");
}

TEST(RecordingText, ReadsBackWhatItWrites) {
    TRecording brakeOnly;
    // A single right-brake axis with a negative minimum, so the round trip covers values below
    // zero and a recording without the rudder.
    brakeOnly.axes = {{paRightBrake, -512, 511}};
    brakeOnly.Append(0, {-512});
    brakeOnly.Append(7, {511});
    for (const TRecording& recording : {ThreeAxes(), brakeOnly}) {
        const TRecording read = RecordingFromText(RecordingToText(recording));
        ASSERT_EQ(read.axes.size(), recording.axes.size());
        for (size_t i = 0; i < read.axes.size(); ++i) {
            EXPECT_EQ(read.axes[i].pedalAxis, recording.axes[i].pedalAxis);
            EXPECT_EQ(read.axes[i].logicalMin, recording.axes[i].logicalMin);
            EXPECT_EQ(read.axes[i].logicalMax, recording.axes[i].logicalMax);
        }
        EXPECT_EQ(read.timeMs, recording.timeMs);
        EXPECT_EQ(read.values, recording.values);
    }
}

TEST(RecordingText, TakesCommentsAndWindowsLineEnds) {
    // Carriage returns are dropped, and # lines after the format line are skipped even between
    // rows, while # axis lines still declare axes.
    const TRecording read = RecordingFromText("# qzr-rudder-pedals recording 1\r\n# made by hand\r\n"
                                              "# axis left-brake 0 1023\r\ntime_ms,left-brake\r\n"
                                              "0,5\r\n# a pause\r\n20,6\r\n");
    EXPECT_EQ(read.timeMs, (std::vector<int64_t>{0, 20}));
    EXPECT_EQ(read.values.at(0), (std::vector<int64_t>{5, 6}));
}

// line is the 1-based line the error must name; says is a phrase its message must contain.
struct TBadRecording {
    const char* what;
    std::string text;
    size_t line;
    const char* says;
};

TEST(RecordingText, RefusesWhatIsNotThisFormatNamingTheLine) {
    const std::string columns = "time_ms,rudder,left-brake,right-brake\n";
    const TBadRecording cases[] = {
        {"empty file", "", 1, "первая строка"},
        {"wrong first line", "time_ms,rudder\n0,1\n", 1, "первая строка"},
        {"a configuration file", "{\"format\": \"qzr-rudder-pedals\"}\n", 1, "первая строка"},
        {"newer version", "# qzr-rudder-pedals recording 2\n# axis rudder 0 4095\ntime_ms,rudder\n0,1\n", 1,
         "более новой версии"},
        {"no version", "# qzr-rudder-pedals recording x\n", 1, "версия"},
        {"axis line without its column", Header + "time_ms,rudder,left-brake\n0,1,2\n", 5, "right-brake"},
        {"column without its line", "# qzr-rudder-pedals recording 1\n# axis rudder 0 4095\ntime_ms,rudder,left-brake\n0,1,2\n",
         3, "без строки"},
        {"columns in another order", Header + "time_ms,left-brake,rudder,right-brake\n0,1,2,3\n", 5, "должен быть"},
        {"unknown axis", "# qzr-rudder-pedals recording 1\n# axis throttle 0 255\n", 2, "неизвестная ось"},
        {"axis twice", "# qzr-rudder-pedals recording 1\n# axis rudder 0 4095\n# axis rudder 0 4095\n", 3, "дважды"},
        {"empty range", "# qzr-rudder-pedals recording 1\n# axis rudder 5 5\n", 2, "максимум не больше"},
        {"range beyond 32 bits", "# qzr-rudder-pedals recording 1\n# axis rudder 0 4294967296\n", 2, "32-битных"},
        {"axis line without range", "# qzr-rudder-pedals recording 1\n# axis rudder 0\n", 2, "# axis КЛЮЧ"},
        {"no header", Header, 4, "заголовка"},
        {"header without time", Header + "rudder,left-brake,right-brake\n", 5, "time_ms"},
        {"value above its range", Header + columns + "0,2047,0,3\n1,4096,0,3\n", 7, "вне её диапазона"},
        {"value below its range", Header + columns + "0,-1,0,3\n", 6, "вне её диапазона"},
        {"time going backwards", Header + columns + "5,1,0,3\n4,1,0,3\n", 7, "назад"},
        {"negative time", Header + columns + "-1,1,0,3\n", 6, "время"},
        {"too few values", Header + columns + "0,1,0,3\n1,1,0\n", 7, "меньше"},
        {"too many values", Header + columns + "0,1,0,3,4\n", 6, "больше"},
        {"trailing comma", Header + columns + "0,1,0,3,\n", 6, "больше"},
        {"not a number", Header + columns + "0,1,x,3\n", 6, "не число"},
        {"a fraction", Header + columns + "0,1.5,0,3\n", 6, "не число"},
        {"spaces", Header + columns + "0, 1,0,3\n", 6, "не число"},
        {"time not a number", Header + columns + "t,1,0,3\n", 6, "время"},
        {"no rows", Header + columns, 5, "ни одной строки"},
        {"no axes", "# qzr-rudder-pedals recording 1\ntime_ms\n0\n", 2, "ни одной оси"},
    };
    for (const TBadRecording& bad : cases) {
        SCOPED_TRACE(bad.what);
        // A text that parses is a failure; a refusal must give its line both in Line() and as
        // "строка N:" in its message.
        try {
            RecordingFromText(bad.text);
            ADD_FAILURE() << "taken";
        } catch (const ERecordingError& e) {
            EXPECT_EQ(e.Line(), bad.line) << e.what();
            EXPECT_NE(std::string(e.what()).find("строка " + std::to_string(bad.line) + ":"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(bad.says), std::string::npos) << e.what();
        }
    }
}

// Each run works in its own folder under the temp directory, named after gtest's random seed;
// SetUp creates it and TearDown removes it with all it holds.
class RecordingFile : public ::testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("qzr-recording-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(RecordingFile, SavesAndLoads) {
    const fs::path path = folder / "rest.csv";
    SaveRecording(path.string(), ThreeAxes());
    EXPECT_EQ(LoadRecording(path.string()).values, ThreeAxes().values);
}

// The failing save targets a folder that does not exist, and the failing loads a missing file and
// a directory; the first file must still load with its 3 rows.
TEST_F(RecordingFile, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    const fs::path path = folder / "rest.csv";
    SaveRecording(path.string(), ThreeAxes());
    EXPECT_THROW(SaveRecording((folder / "missing" / "x.csv").string(), ThreeAxes()), ERecordingError);
    EXPECT_THROW(LoadRecording((folder / "missing.csv").string()), ERecordingError);
    EXPECT_THROW(LoadRecording(folder.string()), ERecordingError);
    EXPECT_EQ(LoadRecording(path.string()).Rows(), 3u);
}

} // namespace
} // namespace qzr::diag
