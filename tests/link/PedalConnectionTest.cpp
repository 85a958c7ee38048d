/*
 * Drives the pedal connection against a simulated HID platform and checks both what the user sees
 * and what reaches the pedals. Each test plugs emulated devices into the platform and builds the
 * connection through the fixture: Start runs the start-up, while Create leaves the start-up
 * announcement queued. Running the poster's queue then delivers the plug, unplug and refresh
 * notifications. Results are read from three sides: the view's status, panels and calibration tag;
 * the emulated pedals' log of commands, frames and reads; and the recorded message boxes and
 * questions.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidControllerClass.h"
#include "hid/sim/SimulatedPlatform.h"
#include "link/CommandChannel.h"
#include "link/ConnectionHints.h"
#include "link/PedalConnection.h"
#include "records/GlobalRecord.h"
#include "records/Rubr.h"
#include "tests/link/PedalConnectionFixture.h"

namespace qzr {
namespace {

using Calibration = TEmulatedPedals::TCalibration;

// Create alone leaves the start-up announcement unrun, so this is the layout before any refresh: a
// blank status, every panel visible, and no device held although pedals are plugged.
TEST_F(PedalConnectionTest, InitialLayoutUntilTheLoopRuns) {
    platform.PlugPedals();
    Create();
    EXPECT_EQ(View().statusText, "");
    EXPECT_EQ(View().statusColour, TStatusColour::None);
    EXPECT_TRUE(View().generalInfoVisible && View().controllerVisible && View().axisButtonsVisible);
    ExpectIdle();
    EXPECT_EQ(connection->Device(), nullptr);
}

// The keyboard is enumerated as well, but only the pedals are kept. A single select-read of the
// Global structure fills the one Global record, and the 17-byte feature length is the emulated
// pedals' default.
TEST_F(PedalConnectionTest, StartWithPedalsReadsGlobal) {
    auto pedals = platform.PlugPedals(0x1234);
    platform.PlugKeyboard();
    Start();
    ExpectConnected(true);
    ExpectIdle();
    EXPECT_TRUE(HoldsPedals(*pedals));
    EXPECT_EQ(state.featureReportLength, 17);
    EXPECT_EQ(global.cdsGlobal.RecordCount(), 1);
    EXPECT_EQ(SerialNumberShown(), 0x1234);
    EXPECT_EQ(global.DevConf_CalibrModeCalc.AsString(), "Авто");
    EXPECT_EQ(pedals->CommandCodes(), Codes{cmdSelectRead});
    // Byte 3 of a frame is the command argument, which for a select-read names the structure to
    // read.
    EXPECT_EQ(pedals->ReceivedFrames()[0][3], stGlobal);
    EXPECT_EQ(pedals->ReadCount(), 1);
    EXPECT_TRUE(messages.shown.empty());
    // Refreshes come only from notifications, so nothing may be left queued or scheduled after the
    // start.
    EXPECT_TRUE(poster.queue.empty() && poster.delayed.empty()) << "nothing may poll";
}

TEST_F(PedalConnectionTest, StartWithoutPedals) {
    struct Case { const char* name; int keyboards; };
    for (Case c : {Case{"no HID device", 0}, Case{"keyboard and mouse", 1}}) {
        SCOPED_TRACE(c.name);
        // The connection is dropped before the controller it was built on, and the next Start
        // builds both anew for this case.
        connection.reset();
        HidCtl.reset();
        if (c.keyboards) {
            platform.PlugKeyboard();
            platform.PlugMouse();
        }
        Start();
        ExpectConnected(false);
        EXPECT_EQ(global.cdsGlobal.RecordCount(), 0);
        // Devices that are not pedals are still checked out once they have been offered.
        EXPECT_EQ(HidCtl->CheckedOutCount(), HidCtl->Count()) << "every offered device is kept out";
    }
    // Across both cases, no feature report is ever exchanged when no pedals are found.
    EXPECT_EQ(platform.FeatureCallCount(), 0);
}

// When two pedal sets are offered, the one enumerated later replaces the earlier one. The feature
// length comes from that set's own capabilities: 64 here, not 17. The first set receives no
// transfer at all, yet every device stays checked out.
TEST_F(PedalConnectionTest, TwoPedalSetsTheLaterOneIsKept) {
    auto first = platform.PlugPedals(1);
    platform.PlugKeyboard();
    auto second = platform.PlugPedals(2);
    second->SetDeclaredFeatureLength(64);
    Start();
    EXPECT_TRUE(HoldsPedals(*second));
    EXPECT_EQ(state.featureReportLength, 64) << "the kept device's own length";
    EXPECT_EQ(SerialNumberShown(), 2);
    EXPECT_TRUE(first->Log().empty()) << "the other set is left alone";
    for (int32_t i = 0; i < HidCtl->Count(); ++i)
        EXPECT_TRUE(HidCtl->At(i).IsCheckedOut()) << i;
}

// A device plugged after the start arrives as a change notification. Running the poster enumerates
// again, checks the keyboard out at index 1, and refreshes Global, which is the second read.
TEST_F(PedalConnectionTest, KeyboardIsOfferedAndNotKept) {
    auto pedals = platform.PlugPedals();
    Start();
    auto keyboard = platform.PlugKeyboard();
    poster.RunPending();
    ASSERT_EQ(HidCtl->Count(), 2);
    EXPECT_EQ(HidCtl->At(1).PnPInfo().DeviceInstance, platform.InstanceKeyOf(*keyboard));
    EXPECT_TRUE(HidCtl->At(1).IsCheckedOut());
    EXPECT_TRUE(HoldsPedals(*pedals));
    EXPECT_EQ(state.featureReportLength, 17);
    EXPECT_EQ(pedals->ReadCount(), 2) << "the refresh read Global again";
}

TEST_F(PedalConnectionTest, CalibrationStartThenFinish) {
    auto pedals = platform.PlugPedals();
    Start();
    pedals->ClearLog();
    // Captions are cleared so that only the two changes made by the clicks below are recorded.
    captions.clear();

    // The first click sends the start command, sets calibrTag to 1 and enables cancel. The second
    // click on the same button sends finish and returns the view to idle.
    connection->BtnCalibrClick();
    EXPECT_EQ(View().calibrTag, 1);
    EXPECT_TRUE(View().cancelCalibrEnabled);
    EXPECT_EQ(pedals->Calibration(), Calibration::Calibrating);
    connection->BtnCalibrClick();
    ExpectIdle();
    EXPECT_EQ(pedals->Calibration(), Calibration::Idle);
    EXPECT_EQ(pedals->CalibrationsFinished(), 1);

    EXPECT_EQ(pedals->CommandCodes(), (Codes{cmdCalibrStart, cmdCalibrFinish}));
    EXPECT_EQ(captions, (std::vector<std::string>{"Завершить калибровку", "Калибровать"}));
    // The whole start frame: report id 0, the command marker, code 5 in byte 2, and zero padding
    // up to the 17-byte feature length.
    EXPECT_EQ(pedals->ReceivedFrames()[0], (std::vector<uint8_t>{0, 0xA5, 5, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PedalConnectionTest, CalibrationCancelled) {
    auto pedals = platform.PlugPedals();
    Start();
    pedals->ClearLog();
    connection->BtnCalibrClick();
    connection->btnCancelCalibrClick();
    ExpectIdle();
    EXPECT_EQ(pedals->CommandCodes(), (Codes{cmdCalibrStart, cmdCalibrCancel}));
    EXPECT_EQ(pedals->CalibrationsCancelled(), 1);
    EXPECT_TRUE(messages.shown.empty());
}

// Calibration state lives in the view, not with the device. It stays at tag 1 through the unplug,
// and the return of the pedals resets it to idle without sending any calibration command.
TEST_F(PedalConnectionTest, CalibrationSurvivesUnplugAndIsResetByTheReturn) {
    auto pedals = platform.PlugPedals();
    Start();
    connection->BtnCalibrClick();
    platform.Unplug(*pedals);
    poster.RunPending();
    ExpectConnected(false);
    EXPECT_EQ(View().calibrTag, 1) << "still calibrating while the pedals are gone";
    EXPECT_TRUE(View().cancelCalibrEnabled);

    pedals->ClearLog();
    platform.Plug(pedals);
    poster.RunPending();
    ExpectConnected(true);
    ExpectIdle();
    EXPECT_EQ(pedals->CommandCodes(), Codes{cmdSelectRead}) << "the return sends no calibration";
    // The unplugged device keeps its entry in the controller, so the replug adds a second entry.
    EXPECT_EQ(HidCtl->Count(), 2) << "the old entry stays, gone";
}

// Once a device has been removed, even a notification that adds nothing leads to a refresh that
// resets the view to idle. The pedals, never sent cancel or finish, keep calibrating.
TEST_F(PedalConnectionTest, UnrelatedChangeAfterARemovalResetsCalibration) {
    auto pedals = platform.PlugPedals();
    auto keyboard = platform.PlugKeyboard();
    Start();
    platform.Unplug(*keyboard);
    poster.RunPending();
    connection->BtnCalibrClick();
    pedals->ClearLog();

    platform.NotifyUnrelatedChange();
    poster.RunPending();
    ExpectIdle();
    EXPECT_EQ(pedals->CommandCodes(), Codes{cmdSelectRead});
    EXPECT_EQ(pedals->Calibration(), Calibration::Calibrating) << "the device was not told";
}

TEST_F(PedalConnectionTest, FactoryDefaultsOnlyOnYes) {
    struct Case { bool yes; Codes sent; int resets; };
    // No runs before Yes, and each case plugs fresh pedals. Only a Yes answer sends
    // write-defaults, and no read or queued work follows it.
    for (Case c : {Case{false, {}, 0}, Case{true, {cmdWriteDefaults}, 1}}) {
        SCOPED_TRACE(c.yes ? "Yes" : "No");
        connection.reset();
        HidCtl.reset();
        messages.questions.clear();
        auto pedals = platform.PlugPedals();
        Start();
        TEmulatedPedals::TStructure junk{};
        pedals->SetStructure(0, junk);
        pedals->ClearLog();
        messages.answerYes = c.yes;

        connection->BitBtn2Click();
        EXPECT_EQ(messages.questions, std::vector<std::string>{"Записать настройки по умолчанию?"});
        EXPECT_EQ(pedals->CommandCodes(), c.sent) << "no reboot, no refresh after the defaults";
        EXPECT_EQ(pedals->FactoryResets(), c.resets);
        EXPECT_EQ(pedals->ReadCount(), 0);
        EXPECT_TRUE(poster.queue.empty());
        // Unplugging here keeps the next case's pedals the only pedals on the bus.
        platform.Unplug(*pedals);
    }
}

TEST_F(PedalConnectionTest, WithoutPedals) {
    platform.PlugKeyboard();
    struct Case {
        const char* name;
        void (TPedalConnection::*click)();
        std::vector<std::string> shown;
        int tagAfter;   // starting from calibrating
    };
    const Case cases[] = {
        {"calibration", &TPedalConnection::BtnCalibrClick, {MsgControllerNotFound}, 0},
        {"cancel", &TPedalConnection::btnCancelCalibrClick, {MsgControllerNotFound}, 1},
        {"factory defaults", &TPedalConnection::BitBtn2Click, {MsgControllerNotFound}, 1},
        {"reboot", &TPedalConnection::BitBtn1Click, {}, 1},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        // Each case starts from calibrating, so clicks repeat until the tag reaches 1. This also
        // works when the previous case left the tag at 0.
        while (View().calibrTag != 1) {
            connection->BtnCalibrClick();
        }
        // Cleared again, because the clicks that restore calibrating show the not-found message
        // themselves.
        messages.shown.clear();
        (connection.get()->*c.click)();
        EXPECT_EQ(messages.shown, c.shown);
        EXPECT_EQ(View().calibrTag, c.tagAfter);
    }
    EXPECT_TRUE(messages.questions.empty());
    // No button asks a question or reaches a device.
    EXPECT_EQ(platform.FeatureCallCount(), 0);
}

// With the platform services absent, the start never fills the status. A click still reports that
// no controller was found, even though the button toggles.
TEST_F(PedalConnectionTest, ServicesMissingKeepTheInitialLayout) {
    platform.servicesPresent = false;
    platform.PlugPedals();
    Start();
    EXPECT_EQ(View().statusText, "");
    EXPECT_TRUE(View().controllerVisible);
    connection->BtnCalibrClick();
    EXPECT_EQ(messages.shown, std::vector<std::string>{MsgControllerNotFound});
    EXPECT_EQ(View().calibrTag, 1) << "the button changes state all the same";
}

// Pedals declaring zero-length feature reports are connected but unusable. The refresh shows the
// unsupported message once and fills no record. Each of the two later clicks adds another message,
// three in all, without any transfer.
TEST_F(PedalConnectionTest, PedalsWithoutFeatureReports) {
    auto pedals = platform.PlugPedals();
    pedals->SetDeclaredFeatureLength(0);
    Start();
    ExpectConnected(true);
    EXPECT_EQ(state.featureReportLength, 0);
    EXPECT_EQ(messages.shown, std::vector<std::string>{FeatureReportsNotSupported}) << "once";
    EXPECT_EQ(global.cdsGlobal.RecordCount(), 0);

    connection->BtnCalibrClick();
    connection->BitBtn1Click();
    EXPECT_EQ(messages.shown.size(), 3u);
    EXPECT_TRUE(pedals->Log().empty());
}

// Odd feature lengths: every transfer moves exactly that many bytes, also past 256.
TEST_F(PedalConnectionTest, OddFeatureLengths) {
    struct Case { int32_t length; int serial; Calibration afterClick; };
    const Case cases[] = {
        {2, 0, Calibration::Idle},   // frames arrive as 00 A5: the code is cut off
        {17, 0x04D2, Calibration::Calibrating},
        {300, 0x04D2, Calibration::Calibrating},
    };
    // With a length of 2 the frame holds only the report id and the marker, so the pedals see no
    // code: the serial reads 0 and calibration stays idle. At 17 and 300 the emulated serial
    // 0x04D2 comes through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        connection.reset();
        HidCtl.reset();
        auto pedals = platform.PlugPedals();
        pedals->SetDeclaredFeatureLength(c.length);
        Start();
        EXPECT_EQ(state.featureReportLength, c.length);
        ExpectConnected(true);
        EXPECT_EQ(SerialNumberShown(), c.serial);
        connection->BtnCalibrClick();
        EXPECT_EQ(pedals->Calibration(), c.afterClick);
        // Every logged transfer requests exactly the declared length, including the 300-byte one.
        for (const auto& entry : pedals->Log())
            EXPECT_EQ(entry.requested, c.length);
        EXPECT_TRUE(messages.shown.empty());
        // Unplugging and running the poster leaves the next case a bus with only its own pedals.
        platform.Unplug(*pedals);
        poster.RunPending();
    }
}

TEST_F(PedalConnectionTest, RebootIsAnsweredByAReplugThatRefreshesGlobal) {
    auto pedals = platform.PlugPedals(100);
    Start();
    ASSERT_EQ(SerialNumberShown(), 100);
    pedals->ClearLog();

    connection->BitBtn1Click();
    EXPECT_EQ(pedals->CommandCodes(), Codes{cmdReboot});
    auto global0 = pedals->Structure(0);
    global0[4] = 200;   // the controller comes back with another serial number
    pedals->SetStructure(0, global0);
    poster.RunPending();
    // The reboot's unplug disconnects at once, while the replug is scheduled after the platform's
    // reboot delay.
    ExpectConnected(false);

    // Advancing the poster's clock by rebootDelayMs runs the delayed replug, and its refresh reads
    // the changed serial.
    poster.Advance(platform.rebootDelayMs);
    ExpectConnected(true);
    EXPECT_TRUE(HoldsPedals(*pedals));
    EXPECT_EQ(SerialNumberShown(), 200);
    EXPECT_EQ(pedals->Reboots(), 1);
}

TEST_F(PedalConnectionTest, RebootWithPedalsSendsOneFrameAndAsksNothing) {
    auto pedals = platform.PlugPedals();
    Start();
    pedals->ClearLog();
    connection->BitBtn1Click();
    EXPECT_EQ(pedals->ReceivedFrames().size(), 1u);
    EXPECT_TRUE(messages.shown.empty() && messages.questions.empty());
}

// Faulty pedals are still the pedals: the refresh decodes whatever arrived, zeros elsewhere.
TEST_F(PedalConnectionTest, GlobalReadOfMisbehavingPedals) {
    using sim::TOpenRefusal;
    using sim::TTransferFault;
    struct Case {
        const char* name;
        TOpenRefusal refusal;
        TTransferFault getFault;
        bool vanish;
        int serial;   // what the record shows
        // The Len field of the Global record: 16 when a read returned data, and 0 when it failed
        // or never happened.
        int len;
    };
    const Case cases[] = {
        {"healthy", TOpenRefusal::None, TTransferFault::None, false, 0x04D2, 16},
        {"short read", TOpenRefusal::None, TTransferFault::Short, false, 0, 16},
        {"failed read", TOpenRefusal::None, TTransferFault::Fail, false, 0, 0},
        {"query-only", TOpenRefusal::ReadWrite, TTransferFault::None, false, 0, 0},
        {"vanishes after the select", TOpenRefusal::None, TTransferFault::None, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection.reset();
        HidCtl.reset();
        auto pedals = platform.PlugPedals();
        pedals->openRefusal = c.refusal;
        pedals->getFault = c.getFault;
        pedals->vanishAfterSelect = c.vanish;
        // Create is used instead of Start so the start-up announcement can run on its own, while
        // the removal posted by the vanish waits until the checks below are done.
        Create();
        ASSERT_EQ(poster.queue.size(), 1u);
        auto startUp = std::move(poster.queue.front());
        poster.queue.pop_front();
        startUp();   // only the start-up announcement, not what the vanish posts
        // Every faulty case still counts as connected, fills exactly one record, and shows no
        // message.
        EXPECT_EQ(View().statusText, "Подключены");
        ASSERT_EQ(global.cdsGlobal.RecordCount(), 1);
        EXPECT_EQ(SerialNumberShown(), c.serial);
        EXPECT_EQ(global.Len.AsInteger(), c.len);
        EXPECT_TRUE(messages.shown.empty());
        // Only now does the vanish's posted removal run and disconnect.
        poster.RunPending();
        if (c.vanish)
            ExpectConnected(false);
        platform.Unplug(*pedals);
        poster.RunPending();
    }
}

// A message box opened by the refresh runs its own loop. A notification delivered inside that loop
// is lost, and the keyboard is enumerated only at the next change notification.
TEST_F(PedalConnectionTest, NotificationDuringTheRefreshMessageIsLost) {
    auto pedals = platform.PlugPedals();
    pedals->SetDeclaredFeatureLength(0);
    std::string statusDuringMessage;
    messages.duringMessage = [&] {
        statusDuringMessage = View().statusText;
        platform.PlugKeyboard();
        poster.RunPending();   // the message box's own loop
    };
    Start();
    EXPECT_EQ(statusDuringMessage, "Подключены");
    EXPECT_EQ(HidCtl->Count(), 1) << "the keyboard's notification was dropped";
    messages.duringMessage = nullptr;
    platform.NotifyUnrelatedChange();
    poster.RunPending();
    EXPECT_EQ(HidCtl->Count(), 2);
}

// Dropping the connection before the start-up runs leaves the posted announcement nothing to call,
// and leaves both controller handlers empty.
TEST_F(PedalConnectionTest, ConnectionGoneBeforeTheControllerLeavesNoHandlers) {
    platform.PlugPedals();
    Create();
    connection.reset();
    poster.RunPending();   // the start-up announcement finds no connection to call
    EXPECT_EQ(HidCtl->Count(), 1);
    EXPECT_FALSE(HidCtl->OnEnumerate);
    EXPECT_FALSE(HidCtl->OnDeviceChange);
}

// Pedals that refuse every open get a hint under the status. Once they return openable, the hint
// is cleared and the usual select-read follows.
TEST_F(PedalConnectionTest, HintGoesOnceThePedalsAreUsable) {
    auto pedals = std::make_shared<TEmulatedPedals>();
    pedals->openRefusal = sim::TOpenRefusal::All;
    platform.Plug(pedals);
    Start();
    ExpectConnected(false);
    EXPECT_NE(View().statusHint, "");

    platform.Unplug(*pedals);
    pedals->openRefusal = sim::TOpenRefusal::None;
    platform.Plug(pedals);
    poster.RunPending();
    ExpectConnected(true);
    EXPECT_EQ(View().statusHint, "");
    EXPECT_EQ(pedals->CommandCodes(), Codes{cmdSelectRead});
}

} // namespace
} // namespace qzr
