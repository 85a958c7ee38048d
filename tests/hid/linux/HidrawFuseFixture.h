#pragma once
// Files that answer the hidraw ioctls, read() and poll() as the kernel does, served by FUSE
// from a thread of the test process, each one played by an emulated HID device. A regular file
// on a FUSE mount is as close to a hidraw node as a machine without uhid gets.
//
// Every open file has its own queue of input reports, as hidraw gives it: the device's input
// reports arrive in the queues of the files open at the time (at most 63 wait; later ones are
// lost), each read() takes one whole report (report id byte first when the device numbers its
// reports), a non-blocking read of an empty queue fails with EAGAIN and poll() is readable
// while a report waits. Once the node's device is unplugged, open and the ioctls fail with
// ENODEV; reads still take what was queued and then fail with EIO, and poll() reports POLLHUP.
// A blocking read waits for a report or the removal.
#include <memory>
#include <string>
#include <vector>

#include "hid/linux/HidrawPlatform.h"

namespace qzr::sim {
class TEmulatedHid;
}

namespace qzr::test {

class THidrawFuseFixture {
public:
    // Mounts an empty directory; throws std::runtime_error with the reason when it cannot.
    THidrawFuseFixture();
    // Unmounts once the test has closed its descriptors; a descriptor still open is a gtest
    // failure.
    ~THidrawFuseFixture();
    // Unmounts now; false when a descriptor was still open (the mount is then forced away).
    // Tests outside gtest call it and report the result themselves.
    bool Unmount();
    THidrawFuseFixture(const THidrawFuseFixture&) = delete;
    THidrawFuseFixture& operator=(const THidrawFuseFixture&) = delete;

    // A new node played by the device (which must outlive the fixture); returns its path. The
    // device's input reports go to the node's open files from now on.
    std::string AddNode(sim::TEmulatedHid& device);
    // The device is gone from the bus: its node answers as a removed hidraw node does.
    void Unplug(const sim::TEmulatedHid& device);
    // Ioctls the nodes have answered so far.
    int IoctlCount() const;
    // Reads that took a report, and reads of all kinds (EAGAIN and EIO included), so far.
    int ReportsRead() const;
    int ReadCount() const;
    // Files open on the device's node.
    int OpenFileCount(const sim::TEmulatedHid& device) const;
    // The next HIDIOCSFEATURE reaches its device and then fails with EINTR, as one cut short
    // by a signal after the transfer went out.
    void InterruptNextFeatureSet();

    struct TServer;

private:
    std::unique_ptr<TServer> server_;
};

// The Linux platform with the fixture's nodes listed in place of udev's listing.
class TFixtureListedPlatform : public THidrawPlatform {
public:
    std::vector<THidInterface> listed;
    bool listingFails = false;
    std::string notificationError;

    bool EnumerateInterfaces(std::vector<THidInterface>& interfaces) override
    {
        interfaces = listingFails ? std::vector<THidInterface>{} : listed;
        return !listingFails;
    }
    std::string NotificationError() const override { return notificationError; }
};

} // namespace qzr::test
