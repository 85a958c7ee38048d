#pragma once
// The main window's pedal link on virtual pedals, for the connection's tests and the tests of
// its hints on each system.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidControllerClass.h"
#include "hid/sim/SimulatedPlatform.h"
#include "link/CommandChannel.h"
#include "link/PedalConnection.h"
#include "records/GlobalRecord.h"
#include "records/Rubr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/ScriptedChannel.h"

namespace qzr {

using sim::TEmulatedPedals;
using sim::TSimulatedPlatform;
using Codes = std::vector<uint8_t>;

inline const char* const FeatureReportsNotSupported = "Feature Report не поддерживаются";

// The main window's pedal link on virtual pedals: controller, channel, Global record and the
// connection, wired as the window wires them; the event loop is the test's poster.
class PedalConnectionTest : public ::testing::Test, protected test::TScriptedChannel {
protected:
    test::TManualPoster poster;
    TSimulatedPlatform platform{poster};
    TRubr rubr;
    TGlobalRecord global{channel, &rubr};
    std::unique_ptr<THidDeviceController> HidCtl;
    std::unique_ptr<TPedalConnection> connection;
    std::vector<std::string> captions;   // calibration caption at every view change

    void SetUp() override { rubr.FormCreate(); }

    void Create() {
        HidCtl = std::make_unique<THidDeviceController>(platform, poster);
        connection = std::make_unique<TPedalConnection>(*HidCtl, state, channel, global);
        connection->OnViewChanged = [this] {
            if (captions.empty() || captions.back() != View().calibrCaption)
                captions.push_back(View().calibrCaption);
        };
    }
    void Start() {
        Create();
        poster.RunPending();
    }
    const TConnectionView& View() const { return connection->View(); }
    bool HoldsPedals(const TEmulatedPedals& pedals) const {
        return connection->Device() &&
               connection->Device()->PnPInfo().DeviceInstance == platform.InstanceKeyOf(pedals);
    }
    int SerialNumberShown() const { return int(global.UID_SerN.AsInteger()); }
    void ExpectConnected(bool connected) const {
        EXPECT_EQ(View().statusText, connected ? "Подключены" : "Не подключены");
        EXPECT_EQ(View().statusColour, connected ? TStatusColour::Blue : TStatusColour::Red);
        EXPECT_EQ(View().generalInfoVisible, connected);
        EXPECT_EQ(View().controllerVisible, connected);
        EXPECT_EQ(View().axisButtonsVisible, connected);
        EXPECT_EQ(connection->Device() != nullptr, connected);
        EXPECT_EQ(state.device, static_cast<IFeatureDevice*>(connection->Device()));
    }
    // A bus set up before the start: a keyboard is plugged in first, at /sim/hidraw0.
    using TStage = std::function<void(TSimulatedPlatform&, const sim::TEmulatedHid& keyboard)>;
    static TStage RefusingPedals(int error) {
        return [error](TSimulatedPlatform& bus, const sim::TEmulatedHid&) {
            auto pedals = std::make_shared<TEmulatedPedals>();
            pedals->openRefusal = sim::TOpenRefusal::All;
            pedals->refusalErrno = error;
            bus.Plug(pedals);
        };
    }
    // The hint under the status after the first refresh on such a bus, with the status, the
    // panels and the silence on the bus checked to be exactly as without any pedals.
    std::string HintAfterStart(const TStage& stage, bool ruleInstalled) {
        connection.reset();
        HidCtl.reset();
        TSimulatedPlatform bus{poster};
        stage(bus, *bus.PlugKeyboard());
        HidCtl = std::make_unique<THidDeviceController>(bus, poster);
        connection = std::make_unique<TPedalConnection>(*HidCtl, state, channel, global);
        EXPECT_EQ(View().statusHint, "") << "nothing to say before the first refresh";
        connection->UdevRuleInstalled = [ruleInstalled] { return ruleInstalled; };
        poster.RunPending();
        ExpectConnected(false);
        const std::string hint = View().statusHint;
        EXPECT_EQ(bus.FeatureCallCount(), 0);
        EXPECT_TRUE(messages.shown.empty());
        connection.reset();
        HidCtl.reset();
        return hint;
    }
    void ExpectIdle() const {
        EXPECT_EQ(View().calibrTag, 0);
        EXPECT_EQ(View().calibrCaption, "Калибровать");
        EXPECT_FALSE(View().cancelCalibrEnabled);
    }
};

} // namespace qzr
