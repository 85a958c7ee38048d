// A frame that fails in a structure write ends the write: nothing follows it, the user is told
// what failed and what to do, and the frames of a write where nothing fails stay as they are.
#include <gtest/gtest.h>

#include <memory>

#include "hid/sim/SimulatedPlatform.h"
#include "link/PedalLink.h"
#include "tests/support/FakeServices.h"
#include "tests/support/VirtualLoop.h"
#include "tests/support/WriteFaults.h"

namespace qzr {
namespace {

using sim::TEmulatedPedals;

TEmulatedPedals::TStructure Counting() {
    TEmulatedPedals::TStructure bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0x40 + i);
    return bytes;
}

class WriteFaultTest : public ::testing::Test {
protected:
    test::TVirtualLoop loop;
    test::TRecordingMessages messages;
    sim::TSimulatedPlatform platform{loop};
    std::shared_ptr<TEmulatedPedals> pedals = platform.PlugPedals();
    TPedalLink link{platform, loop, messages, loop, loop};

    void SetUp() override {
        loop.RunPending();
        ASSERT_NE(link.connection->Device(), nullptr);
    }
    TWriteResult WriteRudder() {
        return link.channel.WriteStructure(stAxisRudder, [](TReportBuffer& buffer) {
            for (size_t i = 0; i < TEmulatedPedals::StructureSize; ++i) buffer[i + 1] = Counting()[i];
        });
    }
};

TEST_F(WriteFaultTest, AFailedFrameEndsTheWriteThroughTheChannel) {
    for (const test::TWriteFault& fault : test::WriteFaults()) {
        SCOPED_TRACE(fault.name);
        const TEmulatedPedals::TStructure before = pedals->Structure(stAxisRudder);
        const int rebootsBefore = pedals->Reboots();
        const size_t logFrom = pedals->Log().size();
        test::ArmWriteFault(*pedals, fault);
        EXPECT_EQ(WriteRudder(), fault.result);
        EXPECT_EQ(test::FramesTakenSince(*pedals, logFrom), fault.framesTaken);
        EXPECT_EQ(pedals->Structure(stAxisRudder), test::ExpectedHeld(fault, before, Counting()));
        EXPECT_EQ(pedals->Reboots() - rebootsBefore, fault.reboots);
        EXPECT_TRUE(messages.shown.empty()) << "the channel leaves telling to its caller";
        // A controller that may wait for its structure gets no further frame: a read's
        // select-read would be stored in the structure's place.
        const bool mayWait = fault.result == TWriteResult::SelectFailed || fault.result == TWriteResult::StructureFailed;
        EXPECT_EQ(link.channel.MayAwaitStructure(), mayWait);
        const size_t afterWrite = pedals->Log().size();
        link.global.ReadGlobal();
        link.channel.SendCommand(cmdReboot, 0);
        if (mayWait) {
            EXPECT_EQ(pedals->Log().size(), afterWrite);
            EXPECT_EQ(messages.shown, std::vector<std::string>(2, MsgPedalsMayAwaitStructure));
            EXPECT_EQ(pedals->Structure(stAxisRudder), test::ExpectedHeld(fault, before, Counting()));
        }
        messages.shown.clear();
        // Back to a controller that waits for no structure, with the old bytes, for the next case.
        loop.Advance(1000);
        platform.Unplug(*pedals);
        pedals->SetStructure(stAxisRudder, before);
        platform.Plug(pedals);
        loop.RunPending();
        ASSERT_NE(link.connection->Device(), nullptr);
        EXPECT_FALSE(link.channel.MayAwaitStructure()) << "the pedals were plugged in again";
    }
}

TEST_F(WriteFaultTest, TheWindowsWriteSaysWhatFailedAndWhatToDo) {
    for (const test::TWriteFault& fault : test::WriteFaults()) {
        SCOPED_TRACE(fault.name);
        messages.shown.clear();
        const size_t logFrom = pedals->Log().size();
        test::ArmWriteFault(*pedals, fault);
        link.global.WriteGlobal();
        EXPECT_EQ(test::FramesTakenSince(*pedals, logFrom), fault.framesTaken);
        const std::string text = WriteFailureText(fault.result);
        if (text.empty()) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown, std::vector<std::string>{text});
            EXPECT_NE(text.find("Отключите педали от USB и подключите их снова"), std::string::npos);
        }
        loop.Advance(1000);
        platform.Unplug(*pedals);
        platform.Plug(pedals);
        loop.RunPending();
        ASSERT_NE(link.connection->Device(), nullptr);
    }
    EXPECT_NE(WriteFailureText(TWriteResult::StructureFailed).find("испорчена"), std::string::npos);
    EXPECT_NE(WriteFailureText(TWriteResult::StructureFailed).find("резервной копии"), std::string::npos);
    EXPECT_NE(WriteFailureText(TWriteResult::SelectFailed).find("не записана"), std::string::npos);
}

TEST_F(WriteFaultTest, PedalsLeavingDuringTheWaitGetNoRebootCommand) {
    loop.PostDelayed(400, [this] { platform.Unplug(*pedals); });
    const size_t logFrom = pedals->Log().size();
    EXPECT_EQ(WriteRudder(), TWriteResult::DeviceDropped);
    EXPECT_EQ(test::FramesTakenSince(*pedals, logFrom), 2u);
    EXPECT_EQ(pedals->Structure(stAxisRudder), Counting());
    EXPECT_TRUE(messages.shown.empty());
}

// Each departure of the pedals counts once, however it shows: an unplug, or a transfer that
// found them gone before the unplug was announced.
TEST_F(WriteFaultTest, TheConnectionCountsDeparturesOncePerPlug) {
    const uint32_t start = link.connection->Departures();
    platform.Unplug(*pedals);
    loop.RunPending();
    EXPECT_EQ(link.connection->Departures(), start + 1);
    platform.Plug(pedals);
    loop.RunPending();
    EXPECT_EQ(link.connection->Departures(), start + 1) << "an arrival is no departure";

    pedals->FaultOneSet(0, sim::TTransferFault::FailAfter);
    link.channel.SendCommand(cmdReboot, 0);   // taken; the pedals leave before they answer
    EXPECT_EQ(link.connection->Departures(), start + 2) << "seen at the failed transfer";
    loop.RunPending();
    EXPECT_EQ(link.connection->Departures(), start + 2) << "and not again at the unplug";

    platform.NotifyUnrelatedChange();
    loop.Advance(1000);
    EXPECT_EQ(link.connection->Departures(), start + 2);
    ASSERT_NE(link.connection->Device(), nullptr);
    pedals->setFault = sim::TTransferFault::Fail;   // failing, but there
    link.channel.SendCommand(cmdCalibrStart, 0);
    EXPECT_EQ(link.connection->Departures(), start + 2) << "a failure with the pedals there is no departure";
}

} // namespace
} // namespace qzr
