// What the Linux per-device code does beyond the shared protocol scenarios: limits it enforces
// before any ioctl, the version of a node without a USB device, files that are not hidraw.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <linux/hidraw.h>

#include "hid/HidReportDescriptor.h"
#include "hid/linux/HidrawDevice.h"
#include "hid/linux/HidrawPlatform.h"
#include "hid/sim/EmulatedPedals.h"
#include "tests/hid/linux/HidrawFuseFixture.h"

namespace {

using qzr::InvalidHidHandle;
using qzr::THidHandle;
using qzr::sim::TEmulatedHid;
using qzr::sim::TEmulatedPedals;

// A folder standing in for /sys/class/hidraw, removed with what it holds.
struct TSysfsFolder {
    std::filesystem::path path;

    TSysfsFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the name has to be a writable array,
        // not a pointer to a literal. If mkdtemp fails, path stays empty.
        char name[] = "/tmp/qzr-sysfs-XXXXXX";
        if (::mkdtemp(name) != nullptr)
            path = name;
    }
    ~TSysfsFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    // The descriptor sysfs gives for the node at `nodePath`.
    void Hold(const std::string& nodePath, const std::vector<uint8_t>& descriptor) const
    {
        // The layout is <root>/<node file name>/device/report_descriptor. For example, a node
        // ending in "/hidraw3" gets <root>/hidraw3/device/report_descriptor.
        const std::filesystem::path device =
            path / std::filesystem::path(nodePath).filename() / "device";
        std::filesystem::create_directories(device);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the test opens the node.
        std::ofstream(device / "report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(descriptor.data()),
                   static_cast<std::streamsize>(descriptor.size()));
    }
};

class HidrawDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture constructor throws when it cannot mount. Asserting here turns that into a
        // failed test instead of an exception escaping SetUp.
        ASSERT_NO_THROW(fixture_ = std::make_unique<qzr::test::THidrawFuseFixture>());
    }
    void TearDown() override
    {
        // Only the handle recorded by OpenNodeOf is closed here. The tests that open nodes in a
        // loop close each handle themselves.
        if (handle_ != InvalidHidHandle)
            platform_.Close(handle_);
    }

    // Registers the device as a new FUSE node and opens it. Only the latest handle is remembered
    // for TearDown.
    THidHandle OpenNodeOf(TEmulatedHid& device)
    {
        handle_ = platform_.Open(fixture_->AddNode(device), true);
        return handle_;
    }

    // Declared before the fixture: they outlive its nodes.
    TEmulatedPedals pedals_;
    std::vector<std::unique_ptr<TEmulatedHid>> devices_;
    std::unique_ptr<qzr::test::THidrawFuseFixture> fixture_;
    TSysfsFolder sysfs_;
    // sysfs_ is declared before platform_, so the folder already exists when its path becomes the
    // platform's sysfs root.
    qzr::THidrawPlatform platform_{sysfs_.path.string()};
    THidHandle handle_ = InvalidHidHandle;
};

TEST_F(HidrawDeviceTest, NodeWithoutUsbDeviceHasVersionZero)
{
    const THidHandle handle = OpenNodeOf(pedals_);
    ASSERT_NE(handle, InvalidHidHandle);
    qzr::THidAttributes attributes;
    // Set to a nonzero value first, so the zero expected below must have been written by
    // GetAttributes.
    attributes.VersionNumber = 0xBEEF;
    ASSERT_TRUE(platform_.GetAttributes(handle, attributes));
    EXPECT_EQ(attributes.Size, 12u);
    EXPECT_EQ(attributes.VendorID, TEmulatedPedals::PedalsVendorID);
    EXPECT_EQ(attributes.VersionNumber, 0);
}

TEST_F(HidrawDeviceTest, FeatureLengthsOneIoctlCannotCarryAreRefusedBeforeTheCall)
{
    const THidHandle handle = OpenNodeOf(pedals_);
    ASSERT_NE(handle, InvalidHidHandle);
    // One byte more than the largest length, so every length in the loop can be passed with a real
    // buffer.
    std::vector<uint8_t> buffer(qzr::hidraw::MaxFeatureLength + 1, 0);
    // If the count is unchanged at the end, none of the refused calls reached the fixture's ioctl
    // handler.
    const int ioctlsBefore = fixture_->IoctlCount();
    // A report of the id byte alone is refused by the kernel too, with a warning in its log.
    for (int32_t length : {0, 1, -1, qzr::hidraw::MaxFeatureLength + 1, INT32_MAX}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(platform_.GetFeature(handle, buffer.data(), length));
        EXPECT_FALSE(platform_.SetFeature(handle, buffer.data(), length));
    }
    // A null buffer with a length that would otherwise be accepted.
    EXPECT_FALSE(platform_.GetFeature(handle, nullptr, 17));
    EXPECT_FALSE(platform_.SetFeature(handle, nullptr, 17));
    EXPECT_EQ(fixture_->IoctlCount(), ioctlsBefore);

    // The longest one still goes through, whole.
    EXPECT_TRUE(platform_.GetFeature(handle, buffer.data(), qzr::hidraw::MaxFeatureLength));
    // The device's log shows it was asked for the full MaxFeatureLength, so nothing was cut short
    // on the way.
    EXPECT_EQ(pedals_.Log().back().requested, qzr::hidraw::MaxFeatureLength);
}

TEST_F(HidrawDeviceTest, ReportDescriptorIsReadAsFarAsHidrawHandsItOut)
{
    // No sysfs file is written in this test, so reads stop where HIDIOCGRDESC stops. The fixture
    // copies at most one byte less than HID_MAX_DESCRIPTOR_SIZE, so 4096 bytes come back as 4095.
    struct TCase {
        const char* name;
        size_t size;
        bool readable;
        size_t bytesRead;
    } cases[] = {{"empty", 0, false, 0},
                 {"one byte", 1, true, 1},
                 {"the most one request copies", 4095, true, 4095},
                 {"largest the kernel keeps", 4096, true, 4095}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> descriptor(c.size);
        for (size_t i = 0; i < descriptor.size(); ++i)
            descriptor[i] = uint8_t(i * 31 + 1);
        devices_.push_back(std::make_unique<TEmulatedHid>(0x1234, 0x5678, 0, descriptor));
        const THidHandle handle = platform_.Open(fixture_->AddNode(*devices_.back()), true);
        ASSERT_NE(handle, InvalidHidHandle);
        std::vector<uint8_t> read;
        EXPECT_EQ(platform_.GetPreparsedData(handle, read), c.readable);
        if (c.readable) {
            // Trims the expectation to what should arrive; in the 4096-byte case the last byte is
            // dropped.
            descriptor.resize(c.bytesRead);
            EXPECT_EQ(read, descriptor);
        }
        platform_.Close(handle);
    }
}

// The pedals' descriptor grown to the kernel's largest size with usages before its last End
// Collection, which is the byte hidraw cannot hand out.
TEST_F(HidrawDeviceTest, LargestDescriptorStillGivesCapabilities)
{
    std::vector<uint8_t> descriptor = pedals_.ReportDescriptor();
    ASSERT_EQ(descriptor.back(), 0xC0);
    descriptor.insert(descriptor.end() - 1, HID_MAX_DESCRIPTOR_SIZE - descriptor.size(), 0x08);
    // The grown descriptor must parse on its own, so a failure further down points at the platform
    // rather than the input.
    ASSERT_TRUE(qzr::ParseReportDescriptor(descriptor).ok);
    devices_.push_back(std::make_unique<TEmulatedHid>(0x16C0, 0x0612, 0, descriptor));
    const THidHandle handle = OpenNodeOf(*devices_.back());
    ASSERT_NE(handle, InvalidHidHandle);

    std::vector<uint8_t> preparsed;
    // This returns 4095 bytes without the final End Collection, because no sysfs file exists here.
    // GetCaps must still succeed on it.
    ASSERT_TRUE(platform_.GetPreparsedData(handle, preparsed));
    qzr::THidCaps caps;
    ASSERT_TRUE(platform_.GetCaps(preparsed, caps));
    EXPECT_EQ(caps.FeatureReportByteLength, TEmulatedPedals::NormalFeatureLength);
    // The expected input length comes from parsing the whole descriptor, so the missing closing
    // byte must not change it.
    EXPECT_EQ(caps.InputReportByteLength, qzr::ParseReportDescriptor(descriptor).lengths.input);
}

// The kernel's largest descriptor: a 16-byte feature report, grown by 32 bytes in the item of
// its last byte, the one HIDIOCGRDESC cannot hand out.
std::vector<uint8_t> DescriptorOfTheLargestSize()
{
    std::vector<uint8_t> descriptor = {0x75, 0x08, 0x95, 0x10, 0xB1, 0x02};
    // The descriptor starts at 6 bytes and grows in pairs, so it stays even and stops at exactly
    // 4092. The four bytes below then make 4096.
    while (descriptor.size() < HID_MAX_DESCRIPTOR_SIZE - 4) {
        descriptor.push_back(0xA4);   // Push
        descriptor.push_back(0xB4);   // Pop
    }
    for (uint8_t byte : {0x96, 0x20, 0x00, 0xB0})   // Report Count 32, Feature without data
        descriptor.push_back(byte);
    return descriptor;
}

TEST_F(HidrawDeviceTest, DescriptorLongerThanTheIoctlCopiesIsReadWholeFromSysfs)
{
    const std::vector<uint8_t> whole = DescriptorOfTheLargestSize();
    // Checks that the loop arithmetic landed exactly on the kernel's maximum.
    ASSERT_EQ(whole.size(), size_t(HID_MAX_DESCRIPTOR_SIZE));
    // What HIDIOCGRDESC hands out: everything but the last byte, which is the Feature item.
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
    std::vector<uint8_t> another = whole;
    // Same length as the whole descriptor but one byte changed. The expected result is cut, so
    // sysfs contents that disagree with the ioctl's bytes are not used.
    another[1] = 0x10;
    const std::vector<uint8_t> shortDescriptor = {0x75, 0x08, 0x95, 0x03, 0xB1, 0x02};
    struct TCase {
        const char* name;
        std::vector<uint8_t> descriptor;           // what the device holds
        std::optional<std::vector<uint8_t>> sysfs;   // what its sysfs file holds
        std::vector<uint8_t> read;
        // With the last item present, the feature report is 16 + 32 bytes + 1 id byte = 49.
        // Without it, the Report Count 32 has no Feature item to apply to, giving 16 + 1 = 17. The
        // short descriptor gives 3 + 1 = 4.
        uint16_t featureLength;
    } cases[] = {
        {"whole from sysfs", whole, whole, whole, 49},
        {"no sysfs file: as far as the ioctl goes", whole, std::nullopt, cut, 17},
        {"sysfs shorter than the node says", whole, std::vector<uint8_t>(whole.begin(), whole.begin() + 4000), cut, 17},
        {"sysfs of another device under the same name", whole, another, cut, 17},
        {"within the ioctl's reach sysfs is not read", shortDescriptor, whole, shortDescriptor, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        devices_.push_back(std::make_unique<TEmulatedHid>(0x1234, 0x5678, 0, c.descriptor));
        const std::string node = fixture_->AddNode(*devices_.back());
        if (c.sysfs)
            sysfs_.Hold(node, *c.sysfs);
        const THidHandle handle = platform_.Open(node, true);
        ASSERT_NE(handle, InvalidHidHandle);
        std::vector<uint8_t> preparsed;
        EXPECT_TRUE(platform_.GetPreparsedData(handle, preparsed));
        // Closed straight away, so an ASSERT below, which returns, leaves no descriptor open to
        // make the fixture's unmount fail.
        platform_.Close(handle);
        EXPECT_EQ(preparsed, c.read);
        qzr::THidCaps caps;
        EXPECT_TRUE(platform_.GetCaps(preparsed, caps));
        EXPECT_EQ(caps.FeatureReportByteLength, c.featureLength);

        std::vector<uint8_t> ofInput;
        // OpenInput also hands back the descriptor, and it must follow the same sysfs-or-ioctl
        // rule.
        const THidHandle input = platform_.OpenInput(node, ofInput);
        ASSERT_NE(input, InvalidHidHandle);
        platform_.CloseInput(input);
        EXPECT_EQ(ofInput, c.read);
    }
}

// A signal that cuts a set short may come after the report went out: sending it again would
// run the command twice.
TEST_F(HidrawDeviceTest, InterruptedFeatureSetIsNotRepeated)
{
    const THidHandle handle = OpenNodeOf(pedals_);
    ASSERT_NE(handle, InvalidHidHandle);
    const uint8_t calibrate[TEmulatedPedals::NormalFeatureLength] = {0x00, 0xA5, 0x05};
    // The fixture's FeatureIoctl passes the set to the device first and only then returns EINTR.
    fixture_->InterruptNextFeatureSet();
    EXPECT_FALSE(platform_.SetFeature(handle, calibrate, sizeof calibrate));
    // One frame means the device saw the command once: SetFeature did not send it again.
    EXPECT_EQ(pedals_.ReceivedFrames().size(), 1u);
    // The command took effect on the device even though the call reported failure.
    EXPECT_EQ(pedals_.Calibration(), TEmulatedPedals::TCalibration::Calibrating);

    // The next set goes out normally.
    EXPECT_TRUE(platform_.SetFeature(handle, calibrate, sizeof calibrate));
    // The interrupt flag is cleared on first use, so this set succeeds and adds exactly one frame.
    EXPECT_EQ(pedals_.ReceivedFrames().size(), 2u);
}

TEST_F(HidrawDeviceTest, FileThatIsNotHidrawAnswersNothing)
{
    char path[] = "/tmp/qzr-not-hidraw-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A regular file opens like any other path; the failures come from the hidraw queries made on
    // it below.
    const THidHandle handle = platform_.Open(path, true);
    ASSERT_NE(handle, InvalidHidHandle);
    qzr::THidAttributes attributes;
    std::vector<uint8_t> descriptor;
    uint8_t report[17] = {};
    EXPECT_FALSE(platform_.GetAttributes(handle, attributes));
    EXPECT_FALSE(platform_.GetPreparsedData(handle, descriptor));
    EXPECT_FALSE(platform_.GetFeature(handle, report, sizeof report));
    EXPECT_FALSE(platform_.SetFeature(handle, report, sizeof report));
    platform_.Close(handle);
    ::unlink(path);
}

TEST_F(HidrawDeviceTest, ClosedOrForeignHandlesAreRefused)
{
    uint8_t report[17] = {};
    qzr::THidAttributes attributes;
    // Handles that were never opened: the invalid value, a negative one and the largest 64-bit
    // value.
    for (THidHandle handle : {InvalidHidHandle, THidHandle(-5), THidHandle(INT64_MAX)}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(platform_.GetAttributes(handle, attributes));
        EXPECT_FALSE(platform_.GetFeature(handle, report, sizeof report));
        // Closing these must not crash; the test checks nothing else about it.
        platform_.Close(handle);
    }
}

TEST(HidrawCapsTest, CapsComeFromTheDescriptor)
{
    // Built with no sysfs root and no device: GetCaps works from descriptor bytes alone.
    qzr::THidrawPlatform platform;
    TEmulatedPedals pedals;
    pedals.SetDeclaredFeatureLength(300);
    qzr::THidCaps caps;
    ASSERT_TRUE(platform.GetCaps(pedals.ReportDescriptor(), caps));
    // The declared 300 wins over the pedals' normal feature length, so the value comes from the
    // descriptor.
    EXPECT_EQ(caps.FeatureReportByteLength, 300);

    // Keyboard: 8 input bytes and 1 LED byte, each with the report id byte.
    ASSERT_TRUE(platform.GetCaps(qzr::sim::MakeKeyboard().ReportDescriptor(), caps));
    EXPECT_EQ(caps.InputReportByteLength, 9);
    EXPECT_EQ(caps.OutputReportByteLength, 2);
    EXPECT_EQ(caps.FeatureReportByteLength, 0);

    // A malformed descriptor leaves the whole record zero.
    const std::vector<uint8_t> truncated = {0xA1, 0x01, 0x75, 0x08, 0x95, 0x10, 0xB1, 0x02, 0x26};
    // The record still holds the keyboard's values from above. The zeros checked next show that
    // GetCaps resets it on failure.
    EXPECT_FALSE(platform.GetCaps(truncated, caps));
    EXPECT_EQ(caps.InputReportByteLength, 0);
    EXPECT_EQ(caps.FeatureReportByteLength, 0);
}

TEST(HidrawReadInputReportTest, ReadsOneReportAtATimeAndTellsEmptyFromGone) {
    int ends[2];
    // SOCK_SEQPACKET keeps message boundaries the way a hidraw node keeps reports apart.
    // Non-blocking makes an empty queue return at once instead of waiting.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends), 0);
    uint8_t buffer[16];
    // Nothing has been sent yet: an empty queue gives 0, not -1.
    EXPECT_EQ(qzr::hidraw::ReadInputReport(ends[0], buffer, sizeof buffer), 0);
    const uint8_t report[] = {1, 2, 3};
    ASSERT_EQ(::send(ends[1], report, sizeof report, 0), 3);
    // Two messages, of 3 and 2 bytes, are queued back to back.
    ASSERT_EQ(::send(ends[1], report, 2, 0), 2);
    EXPECT_EQ(qzr::hidraw::ReadInputReport(ends[0], buffer, sizeof buffer), 3);
    // Each call takes exactly one report, even though the 16-byte buffer could hold both.
    EXPECT_EQ(qzr::hidraw::ReadInputReport(ends[0], buffer, sizeof buffer), 2);
    EXPECT_EQ(qzr::hidraw::ReadInputReport(ends[0], buffer, sizeof buffer), 0);
    ::close(ends[1]);
    // An invalid descriptor counts as gone, giving -1 rather than the 0 of an empty queue.
    EXPECT_EQ(qzr::hidraw::ReadInputReport(-1, buffer, sizeof buffer), -1);
    ::close(ends[0]);
    EXPECT_EQ(qzr::hidraw::ReadInputReport(ends[0], buffer, sizeof buffer), -1) << "closed descriptor";
}

} // namespace
