// Input reports through the Linux platform's input handle, on hidraw nodes served by FUSE: one
// report per read, EAGAIN on an empty queue, poll() readiness, and the end of a removed device.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "hid/HidInputReader.h"
#include "hid/linux/HidrawPlatform.h"
#include "hid/sim/EmulatedPedals.h"
#include "tests/hid/linux/HidrawFuseFixture.h"

namespace {

using qzr::InvalidHidHandle;
using qzr::THidHandle;
using qzr::sim::TEmulatedHid;
using qzr::sim::TEmulatedPedals;
using TReport = std::vector<uint8_t>;

// Buttons 1 and 2 in report 1, X and Y in report 2.
const std::vector<uint8_t> NumberedReportsDescriptor = {
    0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,
    0x85, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x02, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x02,
    0x81, 0x02, 0x75, 0x06, 0x95, 0x01, 0x81, 0x03,
    0x85, 0x02, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02,
    0x81, 0x02, 0xC0};

short PollEvents(int fd, int timeoutMs = 0)
{
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, timeoutMs) == 1 ? watched.revents : 0;
}

class HidrawInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_THROW(fixture_ = std::make_unique<qzr::test::THidrawFuseFixture>());
        joystickNode_ = fixture_->AddNode(joystick_);
        pedalsNode_ = fixture_->AddNode(pedals_);
    }
    void TearDown() override
    {
        for (THidHandle input : inputs_)
            platform_.CloseInput(input);
    }

    // The node's input file, as the live axes open it: read-only and non-blocking.
    int OpenInput(const std::string& node)
    {
        std::vector<uint8_t> descriptor;
        const THidHandle input = platform_.OpenInput(node, descriptor);
        if (input == InvalidHidHandle)
            return -1;
        inputs_.push_back(input);
        return platform_.InputFd(input);
    }

    // What one read() of the file gives: the report, or errno.
    static std::pair<TReport, int> ReadOnce(int fd, size_t size = 4096)
    {
        TReport buffer(size);
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0)
            return {{}, errno};
        buffer.resize(size_t(got));
        return {buffer, 0};
    }

    // Declared before the fixture: they outlive its nodes.
    TEmulatedHid joystick_{0x1234, 0x0001, 0, NumberedReportsDescriptor};
    TEmulatedPedals pedals_;
    std::unique_ptr<qzr::test::THidrawFuseFixture> fixture_;
    qzr::test::TFixtureListedPlatform platform_;
    std::vector<THidHandle> inputs_;
    std::string joystickNode_;
    std::string pedalsNode_;
};

TEST_F(HidrawInputTest, EachReadTakesOneReportReportIdFirst)
{
    const int fd = OpenInput(joystickNode_);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadOnce(fd), std::make_pair(TReport{}, EAGAIN));
    joystick_.SendInputReport({0x02, 0x10, 0xF0});
    joystick_.SendInputReport({0x01, 0x03});
    joystick_.SendInputReport({0x02, 0x7F, 0x81});
    EXPECT_EQ(ReadOnce(fd), std::make_pair(TReport{0x02, 0x10, 0xF0}, 0));
    EXPECT_EQ(ReadOnce(fd), std::make_pair(TReport{0x01, 0x03}, 0));
    // A buffer too short for the report takes its head; the rest is lost with it.
    EXPECT_EQ(ReadOnce(fd, 2), std::make_pair(TReport{0x02, 0x7F}, 0));
    EXPECT_EQ(ReadOnce(fd), std::make_pair(TReport{}, EAGAIN));
}

TEST_F(HidrawInputTest, EveryOpenFileHasItsOwnQueueFromItsOpeningOn)
{
    joystick_.SendInputReport({0x01, 0x01});   // nobody reads: lost
    const int first = OpenInput(joystickNode_);
    const int second = OpenInput(joystickNode_);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    joystick_.SendInputReport({0x01, 0x02});
    EXPECT_EQ(ReadOnce(first), std::make_pair(TReport{0x01, 0x02}, 0));
    EXPECT_EQ(ReadOnce(second), std::make_pair(TReport{0x01, 0x02}, 0));
    EXPECT_EQ(ReadOnce(first), std::make_pair(TReport{}, EAGAIN));
}

TEST_F(HidrawInputTest, FullQueueKeepsTheOldestReports)
{
    const int fd = OpenInput(joystickNode_);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 70; ++i)
        joystick_.SendInputReport({0x02, uint8_t(i), 0});
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ(ReadOnce(fd), std::make_pair(TReport{0x02, uint8_t(i), 0}, 0)) << i;
    EXPECT_EQ(ReadOnce(fd), std::make_pair(TReport{}, EAGAIN));
}

TEST_F(HidrawInputTest, PollIsReadableWhileAReportWaits)
{
    const int fd = OpenInput(joystickNode_);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PollEvents(fd), 0);

    // A poll that waits wakes when the report arrives.
    std::future<short> waiting = std::async(std::launch::async, [fd] { return PollEvents(fd, 5000); });
    ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    joystick_.SendInputReport({0x01, 0x02});
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), POLLIN);
    EXPECT_EQ(PollEvents(fd), POLLIN);

    ASSERT_EQ(ReadOnce(fd).second, 0);
    EXPECT_EQ(PollEvents(fd), 0);
}

TEST_F(HidrawInputTest, BlockingReadWaitsForAReportOrTheRemoval)
{
    const int fd = ::open(joystickNode_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::future<std::pair<TReport, int>> reading;
    // Whatever fails, the removal ends a read still waiting, so the test ends too.
    const std::shared_ptr<void> unplugAtTheEnd(nullptr, [&](void*) {
        fixture_->Unplug(joystick_);
        if (reading.valid())
            reading.wait();
        ::close(fd);
    });

    reading = std::async(std::launch::async, [fd] { return ReadOnce(fd); });
    ASSERT_EQ(reading.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    joystick_.SendInputReport({0x01, 0x02});
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(reading.get(), std::make_pair(TReport{0x01, 0x02}, 0));

    reading = std::async(std::launch::async, [fd] { return ReadOnce(fd); });
    ASSERT_EQ(reading.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    fixture_->Unplug(joystick_);
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(reading.get(), std::make_pair(TReport{}, EIO));
}

// hidraw hands out what was queued before the device went, then EIO; poll() reports the hang-up,
// and the node can no longer be opened or asked.
TEST_F(HidrawInputTest, RemovedDeviceGivesWhatWasQueuedThenEio)
{
    const THidHandle feature = platform_.Open(joystickNode_, true);
    ASSERT_NE(feature, InvalidHidHandle);
    const int fd = OpenInput(joystickNode_);
    ASSERT_GE(fd, 0);
    joystick_.SendInputReport({0x01, 0x02});
    // A file opened after the report has none, and its poll waits until the device goes.
    const int empty = OpenInput(joystickNode_);
    ASSERT_GE(empty, 0);
    std::future<short> waiting = std::async(std::launch::async, [empty] { return PollEvents(empty, 5000); });
    ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

    fixture_->Unplug(joystick_);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), POLLERR | POLLHUP);
    joystick_.SendInputReport({0x01, 0x03});   // from a device that has gone: never queued
    EXPECT_EQ(PollEvents(fd), POLLIN | POLLERR | POLLHUP);
    EXPECT_EQ(ReadOnce(fd), std::make_pair(TReport{0x01, 0x02}, 0));
    EXPECT_EQ(PollEvents(fd), POLLERR | POLLHUP);
    EXPECT_EQ(ReadOnce(fd), std::make_pair(TReport{}, EIO));
    uint8_t buffer[8];
    EXPECT_EQ(platform_.ReadInput(inputs_.back(), buffer, sizeof buffer), -1);

    std::vector<uint8_t> descriptor;
    errno = 0;
    EXPECT_FALSE(platform_.GetPreparsedData(feature, descriptor));
    EXPECT_EQ(errno, ENODEV);
    platform_.Close(feature);
    errno = 0;
    EXPECT_EQ(platform_.OpenInput(joystickNode_, descriptor), InvalidHidHandle);
    EXPECT_EQ(errno, ENODEV);
}

// The live axes' reader on the real node: a burst is read in one drain, and a device that goes
// in the middle of one ends the reading once what it sent is read.
TEST_F(HidrawInputTest, ReaderDrainsABurstAndStopsWhenTheDeviceGoes)
{
    qzr::THidInputReader reader(platform_);
    ASSERT_TRUE(reader.Open(pedalsNode_));
    EXPECT_EQ(reader.Drain().reports, 0);
    for (uint16_t i = 1; i <= 20; ++i)
        pedals_.SetAxes(i, uint16_t(2 * i), 0);
    const qzr::THidInputReader::TDrainResult burst = reader.Drain();
    EXPECT_EQ(burst.reports, 20);
    EXPECT_TRUE(burst.changed);
    EXPECT_FALSE(burst.gone);
    EXPECT_EQ(reader.Axes().Axes().at(0).value, 20);
    EXPECT_EQ(reader.Axes().Axes().at(1).value, 40);

    for (uint16_t i = 21; i <= 25; ++i)
        pedals_.SetAxes(i, 0, 0);
    fixture_->Unplug(pedals_);
    const qzr::THidInputReader::TDrainResult last = reader.Drain();
    EXPECT_EQ(last.reports, 5);
    EXPECT_TRUE(last.gone);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Axes().Axes().at(0).value, 25);
    const int reads = fixture_->ReadCount();
    EXPECT_EQ(reader.Drain().reports, 0);
    EXPECT_EQ(fixture_->ReadCount(), reads);
}

} // namespace
