// The shared table of pedal operations on the Linux platform: the hidraw nodes are FUSE files
// played by emulated devices; the Windows platform's test runs the same table.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/hid/linux/HidrawFuseFixture.h"
#include "tests/support/PedalOperations.h"
#include "tests/support/WriteFaults.h"

namespace {

using qzr::sim::TEmulatedHid;
using qzr::sim::TEmulatedPedals;

TEST(PedalOperationsOnHidraw, EachSendsExactlyItsFrames)
{
    TEmulatedHid keyboard = qzr::sim::MakeKeyboard();
    std::vector<std::unique_ptr<TEmulatedPedals>> pedalSets;   // outlive the fixture's nodes
    std::unique_ptr<qzr::test::THidrawFuseFixture> fixture;
    ASSERT_NO_THROW(fixture = std::make_unique<qzr::test::THidrawFuseFixture>());
    const std::string keyboardNode = fixture->AddNode(keyboard);
    for (const qzr::test::TPedalOperation& operation : qzr::test::PedalOperations()) {
        SCOPED_TRACE(operation.name);
        TEmulatedPedals& pedals = *pedalSets.emplace_back(std::make_unique<TEmulatedPedals>());
        qzr::test::TFixtureListedPlatform platform;
        platform.listed = {{"0003:046D:C31C.0001", keyboardNode},
                           {"0003:16C0:0612.0002", fixture->AddNode(pedals)}};
        qzr::test::TManualPoster poster;
        qzr::THidDeviceController controller(platform, poster);
        qzr::THidDevice* device = qzr::test::CheckOutPedals(controller, [&] { poster.RunPending(); });
        ASSERT_NE(device, nullptr);
        const qzr::test::TOperationOutcome outcome = qzr::test::RunPedalOperation(operation, *device, pedals);
        EXPECT_EQ(outcome.frames, operation.frames);
        EXPECT_EQ(outcome.reads, operation.reads);
        EXPECT_TRUE(outcome.messages.empty());
    }
}

// The table of frame faults in a structure write, through the channel on hidraw nodes: the
// kernel's answers (EPIPE for a stalled request, ENODEV for pedals that left) lead to the same
// results as on the virtual pedals.
TEST(PedalOperationsOnHidraw, AFailedFrameEndsTheStructureWrite)
{
    std::vector<std::unique_ptr<TEmulatedPedals>> pedalSets;   // outlive the fixture's nodes
    std::unique_ptr<qzr::test::THidrawFuseFixture> fixture;
    ASSERT_NO_THROW(fixture = std::make_unique<qzr::test::THidrawFuseFixture>());
    for (const qzr::test::TWriteFault& fault : qzr::test::WriteFaults()) {
        SCOPED_TRACE(fault.name);
        TEmulatedPedals& pedals = *pedalSets.emplace_back(std::make_unique<TEmulatedPedals>());
        qzr::test::TFixtureListedPlatform platform;
        platform.listed = {{"0003:16C0:0612.0002", fixture->AddNode(pedals)}};
        qzr::test::TManualPoster poster;
        qzr::THidDeviceController controller(platform, poster);
        qzr::THidDevice* device = qzr::test::CheckOutPedals(controller, [&] { poster.RunPending(); });
        ASSERT_NE(device, nullptr);
        const qzr::test::TWriteFaultOutcome outcome = qzr::test::RunWriteFault(fault, *device, pedals);
        EXPECT_EQ(outcome.result, fault.result);
        EXPECT_EQ(outcome.framesTaken, fault.framesTaken);
        EXPECT_EQ(outcome.held, outcome.expectedHeld);
        EXPECT_EQ(outcome.reboots, fault.reboots);
        EXPECT_TRUE(outcome.messages.empty());
    }
}

} // namespace
