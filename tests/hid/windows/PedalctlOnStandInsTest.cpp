// qzr-pedalctl's verbs, as its executable runs them, on the Windows HID platform over the
// stand-in libraries: the pedals' axes followed through the input event the command-line loop
// waits on, and a file applied whole to pedals that reboot after each structure and come back
// on their port under the instance Windows kept for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <windows.h>

#include "cli/pedalctl/AxisVerbs.h"
#include "cli/pedalctl/ExitStatus.h"
#include "cli/pedalctl/Verbs.h"
#include "config/ConfigFile.h"
#include "hid/windows/WindowsHidPlatform.h"
#include "tests/hid/windows/StandInBus.h"
#include "tests/support/CommandLine.h"

namespace qzr::pedalctl {
namespace {

namespace fs = std::filesystem;
using sim::TEmulatedPedals;
using test::TStandInBus;

TStructureBytes Held(const TEmulatedPedals& pedals, size_t index) {
    const auto bytes = pedals.Structure(StructureKinds()[index].id);
    TStructureBytes result;
    std::copy(bytes.begin(), bytes.end(), result.begin());
    return result;
}

class PedalctlOnStandInsTest : public ::testing::Test {
protected:
    TStandInBus bus;
    std::shared_ptr<TEmulatedPedals> pedals = std::make_shared<TEmulatedPedals>();
    std::shared_ptr<sim::TEmulatedHid> keyboard = std::make_shared<sim::TEmulatedHid>(sim::MakeKeyboard());
    TCommonOptions options;
    fs::path folder = test::MakeTestFolder("qzr-pedalctl-standins-");

    void SetUp() override {
        bus.Plug(keyboard);
        bus.Plug(pedals);
        options.makePlatform = [this] {
            auto platform = std::make_unique<TWindowsHidPlatform>(TStandInBus::Libraries());
            bus.ServeLoadedStandIns();
            return platform;
        };
    }
    void TearDown() override { fs::remove_all(folder); }
};

// The pedals move while the loop waits: a thread timer, dispatched from inside the loop's
// wait, sends a report each time.
std::shared_ptr<TEmulatedPedals> gMoving;
void CALLBACK MoveThePedals(HWND, UINT, UINT_PTR, DWORD) {
    static uint16_t rudder = 0x100;
    rudder = uint16_t(rudder + 0x100);
    gMoving->SetAxes(rudder, 0x0200, 0x0300);
}

TEST_F(PedalctlOnStandInsTest, WatchPrintsTheAxesOfTheInputReports) {
    gMoving = pedals;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, MoveThePedals);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = Watch(options, TWatchOptions{3, "", 0});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::KillTimer(nullptr, timer);
    gMoving.reset();
    ASSERT_EQ(status, ExitDone) << err;
    size_t lines = 0;
    for (size_t at = 0; (at = out.find("Rudder=", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 3u) << out;
    EXPECT_NE(out.find("  Rx=512 (50.0 %)  Ry=768 (75.1 %)"), std::string::npos) << out;
}

TStandInBus* gBus = nullptr;
int gTicks = 0;
// Two reports, and the pedals go well after them, so the loop has read both by then.
void CALLBACK MoveThenUnplug(HWND, UINT, UINT_PTR, DWORD) {
    if (++gTicks <= 2)
        gMoving->SetAxes(uint16_t(gTicks), 0, 0);
    else if (gTicks == 10)
        gBus->Unplug(*gMoving);
}

TEST_F(PedalctlOnStandInsTest, WatchEndsWhenThePedalsGo) {
    gMoving = pedals;
    gBus = &bus;
    gTicks = 0;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, MoveThenUnplug);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = Watch(options, TWatchOptions{});
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::KillTimer(nullptr, timer);
    gMoving.reset();
    EXPECT_EQ(status, ExitNoPedals);
    EXPECT_NE(err.find("педали отключились"), std::string::npos) << err;
    EXPECT_NE(out.rfind("Rudder=2 (0.0 %)  Rx=0 (0.0 %)  Ry=0 (0.0 %)\n"), std::string::npos)
        << "the last line shows the last report: " << out;
}

// All four structures differ from the file: each is written, the pedals reboot after each and
// come back on their port under the same instance, both broadcasts after their return.
TEST_F(PedalctlOnStandInsTest, ApplyOfAllFourStructuresWaitsOutEachReboot) {
    TPedalConfig file;
    for (size_t i = 0; i < StructureCount; ++i) file.structures[i] = Held(*pedals, i);
    file.structures[siGlobal][15] = 0x15;   // DevConf: another calibration mode
    for (size_t axis = siRudder; axis <= siRightBrake; ++axis) {
        file.structures[axis][8] = uint8_t(40 + axis);   // DeadZoneLow
        file.structures[axis][9] = uint8_t(60 + axis);   // DeadZoneHigh
    }
    file.featureReportLength = TEmulatedPedals::NormalFeatureLength;
    const fs::path path = folder / "pedals.json";
    SaveConfigFile(path.string(), file);

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = Apply(options, path.string(), {}, false);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, ExitDone) << err;
    EXPECT_NE(out.find("Контроллер (global): записана и проверена\nРуль (rudder): записана и проверена\n"
                       "Левый КТ (left-brake): записана и проверена\nПравый КТ (right-brake): записана и проверена\n"),
              std::string::npos) << out;
    EXPECT_EQ(pedals->Reboots(), 4);
    for (size_t axis = siRudder; axis <= siRightBrake; ++axis) EXPECT_EQ(Held(*pedals, axis), file.structures[axis]);
    EXPECT_EQ(Held(*pedals, siGlobal)[15], 0x15);
}

} // namespace
} // namespace qzr::pedalctl
