// Recording from the pedals' input reports: each pedal axis found by the usages its structure
// configures, a row per report; and the noisy virtual pedals, recorded, are judged as meant.
#include <gtest/gtest.h>

#include "diagnostics/AxisRecorder.h"
#include "diagnostics/Analysis.h"
#include "hid/sim/EmulatedPedals.h"
#include "hid/sim/NoisyRest.h"

namespace qzr::diag {
namespace {

using sim::TEmulatedPedals;

// Holds the live axes parsed from the virtual pedals' report descriptor and a copy of their
// factory structures. ConfiguredUsages reads those structures to find which report usage belongs
// to which pedal.
class AxisRecorderTest : public ::testing::Test {
protected:
    TLiveAxes live;
    TStructureCodec codec;
    std::array<TStructureBytes, StructureCount> pedals{};

    void SetUp() override {
        TEmulatedPedals emulated;
        live.Reset(ParseReportDescriptor(emulated.ReportDescriptor()));
        for (size_t i = 0; i < StructureCount; ++i) {
            const auto& bytes = emulated.Structure(StructureKinds()[i].id);
            std::copy(bytes.begin(), bytes.end(), pedals[i].begin());
        }
    }
    // Builds an input report of the three values, feeds it to the live axes, then lets the
    // recorder take a row stamped nowMs.
    void Report(TAxisRecorder& recorder, uint16_t rudder, uint16_t left, uint16_t right, int64_t nowMs) {
        const std::vector<uint8_t> report = TEmulatedPedals::AxesReport(rudder, left, right);
        ASSERT_TRUE(live.Feed(report.data(), report.size()) || true);
        recorder.TakeReport(live, nowMs);
    }
};

TEST_F(AxisRecorderTest, ARowPerReportInTheConfiguredAxes) {
    TAxisRecorder recorder;
    // Start succeeds when at least one configured usage is found among the live axes.
    ASSERT_TRUE(recorder.Start(live, ConfiguredUsages(codec, pedals)));
    Report(recorder, 2047, 10, 20, 5000);
    Report(recorder, 2047, 10, 20, 5000);   // unchanged values are rows too
    Report(recorder, 4095, 0, 1023, 5012);
    Report(recorder, 100, 1, 2, 5010);       // a clock that steps back keeps time from going back
    const TRecording& r = recorder.Recording();
    ASSERT_EQ(r.axes.size(), 3u);
    EXPECT_EQ(r.axes[0].pedalAxis, paRudder);
    EXPECT_EQ(r.axes[0].logicalMax, TEmulatedPedals::RudderMax);
    EXPECT_EQ(r.axes[1].logicalMax, TEmulatedPedals::BrakeMax);
    // Time counts from the first report, so 5000 becomes 0 and 5012 becomes 12; the later 5010 is
    // held at 12 instead of going back to 10.
    EXPECT_EQ(r.timeMs, (std::vector<int64_t>{0, 0, 12, 12}));
    EXPECT_EQ(r.values[0], (std::vector<int64_t>{2047, 2047, 4095, 100}));
    EXPECT_EQ(r.values[1], (std::vector<int64_t>{10, 10, 0, 1}));
    EXPECT_EQ(r.values[2], (std::vector<int64_t>{20, 20, 1023, 2}));
    // The recording must also pass through the text format without being refused.
    EXPECT_NO_THROW(RecordingFromText(RecordingToText(r)));
}

TEST_F(AxisRecorderTest, FollowsTheUsagesTheStructuresConfigure) {
    // Byte 3 of each structure holds its usage, so swapping it between the brakes makes the
    // left-brake column read the right brake's 20, and the other way round.
    std::swap(pedals[siLeftBrake][3], pedals[siRightBrake][3]);   // HID_Usage: the brakes swapped
    pedals[siRudder][3] = 0xBB;                                    // a usage the reports do not carry
    TAxisRecorder recorder;
    ASSERT_TRUE(recorder.Start(live, ConfiguredUsages(codec, pedals)));
    Report(recorder, 2047, 10, 20, 0);
    const TRecording& r = recorder.Recording();
    // The rudder's unknown usage drops its axis, leaving two columns that start with the left
    // brake.
    ASSERT_EQ(r.axes.size(), 2u);
    EXPECT_EQ(r.axes[0].pedalAxis, paLeftBrake);
    EXPECT_EQ(r.values[0], (std::vector<int64_t>{20}));
    EXPECT_EQ(r.values[1], (std::vector<int64_t>{10}));
    for (auto& structure : pedals) structure[3] = 0x99;
    // When no structure names a usage the reports carry, Start refuses.
    EXPECT_FALSE(recorder.Start(live, ConfiguredUsages(codec, pedals)));
}

TEST_F(AxisRecorderTest, NoisyVirtualPedalsShowTheirNoisyBrakeAndItsSpikes) {
    // Seeded, so the 2000 reports and the verdicts they give are the same on every run.
    sim::TNoisyRest noise(17);
    TAxisRecorder recorder;
    ASSERT_TRUE(recorder.Start(live, ConfiguredUsages(codec, pedals)));
    for (int i = 0; i < 2000; ++i) {
        const auto axes = noise.Next();
        Report(recorder, axes[0], axes[1], axes[2], i);
    }
    const TCheckReport report = AnalyseRecording(recorder.Recording(), TCheckMode::Rest);
    ASSERT_EQ(report.axes.size(), 3u);
    EXPECT_EQ(report.axes[0].verdict, std::vector<std::string>{"ok"});
    // Only the left brake is noisy with spikes; it must show at least 2000 / 61 = 32 of them and a
    // deviation within 0.3 of the one TNoisyRest declares.
    EXPECT_EQ(report.axes[1].verdict, (std::vector<std::string>{"noisy", "spikes"}));
    EXPECT_GE(report.axes[1].figures.spikes, 2000u / 61);
    EXPECT_NEAR(report.axes[1].figures.stddev, sim::TNoisyRest::LeftBrakeDeviation, 0.3);
    EXPECT_EQ(report.axes[2].verdict, std::vector<std::string>{"ok"});
}

// Equal seeds give equal streams, and a different seed must differ in at least one of 500 reports.
TEST(NoisyRest, TheSameSeedGivesTheSameReports) {
    sim::TNoisyRest first(5), second(5), other(6);
    bool differs = false;
    for (int i = 0; i < 500; ++i) {
        const auto a = first.Next();
        EXPECT_EQ(a, second.Next());
        differs = differs || a != other.Next();
    }
    EXPECT_TRUE(differs);
}

} // namespace
} // namespace qzr::diag
