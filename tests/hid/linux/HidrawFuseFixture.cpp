#include "tests/hid/linux/HidrawFuseFixture.h"

#define FUSE_USE_VERSION 35
#include <fuse.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hid/sim/EmulatedPedals.h"

extern char** environ;

namespace qzr::test {

// What hidraw keeps per open file: its queue, and who waits in poll() for it.
struct TOpenFile {
    size_t node = 0;
    std::deque<std::vector<uint8_t>> queue;
    fuse_pollhandle* poll = nullptr;
};

struct THidrawFuseFixture::TServer {
    // The kernel's ring of 64 places per open file keeps one free.
    static constexpr size_t QueueRoom = 63;

    mutable std::mutex mutex;
    std::vector<sim::TEmulatedHid*> nodes;   // node i is "/hidraw<i>"
    std::vector<bool> unplugged;
    std::map<uint64_t, TOpenFile> files;     // by FUSE file handle
    uint64_t nextFile = 1;
    std::atomic<int> ioctls{0};
    std::atomic<int> reads{0};
    std::atomic<int> reportsRead{0};
    std::atomic<bool> interruptNextSet{false};
    std::condition_variable changed;          // a report queued, a device gone, the end
    bool stopping = false;
    std::string mountPoint;
    fuse* session = nullptr;
    std::thread loop;

    sim::TEmulatedHid* NodeAt(uint64_t index) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return index < nodes.size() ? nodes[index] : nullptr;
    }

    // "/hidraw<i>" -> i; -1 for anything else.
    long IndexOf(const char* path) const
    {
        unsigned long index = 0;
        int consumed = 0;
        if (std::sscanf(path, "/hidraw%lu%n", &index, &consumed) != 1 || path[consumed] != '\0')
            return -1;
        std::lock_guard<std::mutex> lock(mutex);
        return index < nodes.size() ? static_cast<long>(index) : -1;
    }

    long IndexOf(const sim::TEmulatedHid& device) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = std::find(nodes.begin(), nodes.end(), &device);
        return found != nodes.end() ? static_cast<long>(found - nodes.begin()) : -1;
    }

    // Called with the mutex held.
    bool Gone(size_t node) const { return unplugged[node] || !nodes[node]->OnBus(); }

    // The node of an open file, or -1 once the file is released.
    long NodeOfFile(uint64_t file) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = files.find(file);
        return found != files.end() ? static_cast<long>(found->second.node) : -1;
    }

    void Deliver(size_t node, const std::vector<uint8_t>& report)
    {
        std::vector<fuse_pollhandle*> waiting;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (Gone(node))
                return;
            for (auto& [handle, file] : files) {
                if (file.node != node || file.queue.size() == QueueRoom)
                    continue;
                file.queue.push_back(report);
                TakeWaiting(file, waiting);
            }
        }
        changed.notify_all();
        Wake(waiting);
    }

    void Unplug(size_t node)
    {
        std::vector<fuse_pollhandle*> waiting;
        {
            std::lock_guard<std::mutex> lock(mutex);
            unplugged[node] = true;
            for (auto& [handle, file] : files) {
                if (file.node == node)
                    TakeWaiting(file, waiting);
            }
        }
        changed.notify_all();
        Wake(waiting);
    }

    static void TakeWaiting(TOpenFile& file, std::vector<fuse_pollhandle*>& waiting)
    {
        if (file.poll != nullptr)
            waiting.push_back(std::exchange(file.poll, nullptr));
    }

    // One notification wakes every poll() waiting on the file.
    static void Wake(const std::vector<fuse_pollhandle*>& waiting)
    {
        for (fuse_pollhandle* handle : waiting) {
            fuse_notify_poll(handle);
            fuse_pollhandle_destroy(handle);
        }
    }
};

namespace {

using TServer = THidrawFuseFixture::TServer;

TServer& Server()
{
    return *static_cast<TServer*>(fuse_get_context()->private_data);
}

int GetAttr(const char* path, struct stat* status, fuse_file_info*)
{
    std::memset(status, 0, sizeof *status);
    if (std::strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    if (Server().IndexOf(path) < 0)
        return -ENOENT;
    status->st_mode = S_IFREG | 0666;
    status->st_nlink = 1;
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    TServer& server = Server();
    std::lock_guard<std::mutex> lock(server.mutex);
    for (size_t i = 0; i < server.nodes.size(); ++i)
        fill(buffer, ("hidraw" + std::to_string(i)).c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int Open(const char* path, fuse_file_info* file)
{
    TServer& server = Server();
    const long index = server.IndexOf(path);
    if (index < 0)
        return -ENOENT;
    sim::TEmulatedHid& device = *server.NodeAt(static_cast<uint64_t>(index));
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        if (server.Gone(static_cast<size_t>(index)))
            return -ENODEV;
    }
    const bool writing = (file->flags & O_ACCMODE) != O_RDONLY;
    if (device.openRefusal == sim::TOpenRefusal::All ||
        (device.openRefusal == sim::TOpenRefusal::ReadWrite && writing))
        return -device.refusalErrno;
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        file->fh = server.nextFile++;
        server.files[file->fh].node = static_cast<size_t>(index);
    }
    // Each read() reaches the handler as it was made, so it takes one report; offsets mean
    // nothing to a hidraw node.
    file->direct_io = 1;
    file->nonseekable = 1;
    return 0;
}

int Release(const char*, fuse_file_info* file)
{
    TServer& server = Server();
    std::lock_guard<std::mutex> lock(server.mutex);
    const auto found = server.files.find(file->fh);
    if (found == server.files.end())
        return 0;
    if (found->second.poll != nullptr)
        fuse_pollhandle_destroy(found->second.poll);
    server.files.erase(found);
    return 0;
}

// hidraw_read: a queued report, however the device fares; then EIO for a device that has gone.
// A blocking read waits for either, and gives up when the caller is interrupted or the fixture
// ends.
int Read(const char*, char* buffer, size_t size, off_t, fuse_file_info* file)
{
    TServer& server = Server();
    ++server.reads;
    std::unique_lock<std::mutex> lock(server.mutex);
    const auto found = server.files.find(file->fh);
    if (found == server.files.end())
        return -EBADF;
    TOpenFile& open = found->second;
    const bool blocking = (file->flags & O_NONBLOCK) == 0;
    while (blocking && open.queue.empty() && !server.Gone(open.node) && !server.stopping) {
        if (fuse_interrupted())
            return -EINTR;
        server.changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    if (open.queue.empty())
        return server.Gone(open.node) ? -EIO : -EAGAIN;
    // A report longer than the caller's buffer loses its tail, as with hidraw.
    const size_t length = std::min(size, open.queue.front().size());
    std::memcpy(buffer, open.queue.front().data(), length);
    open.queue.pop_front();
    ++server.reportsRead;
    return static_cast<int>(length);
}

int Poll(const char*, fuse_file_info* file, fuse_pollhandle* waiting, unsigned* events)
{
    TServer& server = Server();
    std::lock_guard<std::mutex> lock(server.mutex);
    const auto found = server.files.find(file->fh);
    if (found == server.files.end()) {
        if (waiting != nullptr)
            fuse_pollhandle_destroy(waiting);
        return -EBADF;
    }
    TOpenFile& open = found->second;
    if (waiting != nullptr) {
        if (open.poll != nullptr)
            fuse_pollhandle_destroy(open.poll);
        open.poll = waiting;
    }
    *events = POLLOUT | POLLWRNORM;   // hidraw is always writable
    if (!open.queue.empty())
        *events |= POLLIN | POLLRDNORM;
    if (server.Gone(open.node))
        *events |= POLLERR | POLLHUP;
    return 0;
}

int ReportDescriptorIoctl(const sim::TEmulatedHid& device, unsigned int command, void* data)
{
    const std::vector<uint8_t> descriptor = device.ReportDescriptor();
    if (descriptor.size() > HID_MAX_DESCRIPTOR_SIZE)
        return -EINVAL;
    if (command == HIDIOCGRDESCSIZE) {
        *static_cast<int*>(data) = static_cast<int>(descriptor.size());
        return 0;
    }
    // The size the caller asked for does not reach us (the request only reads). The kernel
    // refuses to copy more than one byte less than it keeps, so no caller gets more than that:
    // send that much back, with its size.
    auto* raw = static_cast<hidraw_report_descriptor*>(data);
    raw->size = static_cast<uint32_t>(std::min<size_t>(descriptor.size(), HID_MAX_DESCRIPTOR_SIZE - 1));
    std::memcpy(raw->value, descriptor.data(), raw->size);
    return 0;
}

int RawInfoIoctl(const sim::TEmulatedHid& device, void* data)
{
    if (device.identifyFails)
        return -EIO;
    auto* info = static_cast<hidraw_devinfo*>(data);
    info->bustype = BUS_USB;
    info->vendor = static_cast<__s16>(device.VendorID());
    info->product = static_cast<__s16>(device.ProductID());
    return 0;
}

bool IsFeatureRequest(unsigned int command, unsigned int number)
{
    return _IOC_TYPE(command) == 'H' && _IOC_NR(command) == number &&
           _IOC_DIR(command) == (_IOC_READ | _IOC_WRITE);
}

// Like hidraw over usbhid: a report shorter than the id byte and one byte more is refused
// (the kernel logs a warning for each); otherwise the bytes moved, report id byte included,
// a stalled request is EPIPE, and one the device left the bus in is ENODEV.
int FeatureIoctl(TServer& server, sim::TEmulatedHid& device, unsigned int command, void* data)
{
    const auto length = static_cast<int32_t>(_IOC_SIZE(command));
    if (length < 2)
        return -EINVAL;
    auto* buffer = static_cast<uint8_t*>(data);
    const bool setting = _IOC_NR(command) == _IOC_NR(HIDIOCSFEATURE(0));
    const int32_t moved = setting ? device.SetFeature(buffer, length)
                                  : device.GetFeature(buffer, length);
    if (setting && server.interruptNextSet.exchange(false))
        return -EINTR;
    if (moved >= 0)
        return moved;
    // A device that left the bus during the request has gone, as the kernel tells it.
    return device.OnBus() ? -EPIPE : -ENODEV;
}

int Ioctl(const char*, unsigned int command, void*, fuse_file_info* file, unsigned int flags,
          void* data)
{
    TServer& server = Server();
    ++server.ioctls;
    const long node = server.NodeOfFile(file->fh);
    sim::TEmulatedHid* device = node >= 0 ? server.NodeAt(static_cast<uint64_t>(node)) : nullptr;
    if (device == nullptr || (flags & FUSE_IOCTL_COMPAT))
        return -ENOSYS;
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        if (server.Gone(static_cast<size_t>(node)))
            return -ENODEV;
    }
    if (command == HIDIOCGRDESCSIZE || command == HIDIOCGRDESC)
        return ReportDescriptorIoctl(*device, command, data);
    if (command == HIDIOCGRAWINFO)
        return RawInfoIoctl(*device, data);
    if (IsFeatureRequest(command, _IOC_NR(HIDIOCGFEATURE(0))) ||
        IsFeatureRequest(command, _IOC_NR(HIDIOCSFEATURE(0))))
        return FeatureIoctl(server, *device, command, data);
    return -ENOTTY;
}

fuse_operations Operations()
{
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.release = Release;
    operations.read = Read;
    operations.poll = Poll;
    operations.ioctl = Ioctl;
    return operations;
}

int RunFusermount(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

THidrawFuseFixture::THidrawFuseFixture()
    : server_(std::make_unique<TServer>())
{
    char directory[] = "/tmp/qzr-hidraw-XXXXXX";
    if (::mkdtemp(directory) == nullptr)
        throw std::runtime_error(std::string("cannot make a mount point: ") + std::strerror(errno));
    server_->mountPoint = directory;

    const char* argv[] = {"qzr-hidraw-fixture", "-o", "fsname=qzr-hidraw"};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
    const fuse_operations operations = Operations();
    server_->session = fuse_new(&args, &operations, sizeof operations, server_.get());
    fuse_opt_free_args(&args);
    if (server_->session == nullptr || fuse_mount(server_->session, directory) != 0) {
        if (server_->session != nullptr)
            fuse_destroy(server_->session);
        ::rmdir(directory);
        throw std::runtime_error("cannot mount a FUSE file system at " + server_->mountPoint +
                                 " (needs /dev/fuse, fuse3 and root)");
    }
    // Several threads, so that a blocking read waits without holding up the other requests.
    server_->loop = std::thread([session = server_->session] {
        fuse_loop_config config{};
        config.max_idle_threads = 4;
        fuse_loop_mt(session, &config);
    });
}

THidrawFuseFixture::~THidrawFuseFixture()
{
    if (server_->session != nullptr && !Unmount())
        ADD_FAILURE() << "fusermount3 -u " << server_->mountPoint
                      << " failed: a descriptor is still open";
}

bool THidrawFuseFixture::Unmount()
{
    if (server_->session == nullptr)
        return true;
    {
        std::lock_guard<std::mutex> lock(server_->mutex);
        server_->stopping = true;   // a read still blocked gives up
    }
    server_->changed.notify_all();
    const std::string& mountPoint = server_->mountPoint;
    // The loop ends when the unmount cuts its connection. A descriptor still open makes the
    // plain unmount fail: that is a leak in the code under test. A forced unmount then aborts
    // the connection, so the loop ends all the same and the test reports instead of hanging.
    const bool clean = RunFusermount({"fusermount3", "-u", mountPoint}) == 0;
    if (!clean) {
        ::umount2(mountPoint.c_str(), MNT_FORCE);
        ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
    server_->loop.join();
    fuse_unmount(server_->session);   // finds the connection gone; releases what the mount held
    fuse_destroy(server_->session);
    server_->session = nullptr;
    // The devices outlive the fixture: their reports must not reach it any more. Files a leak
    // left open were never released.
    for (sim::TEmulatedHid* device : server_->nodes)
        device->OnInputReport = nullptr;
    for (auto& [handle, file] : server_->files) {
        if (file.poll != nullptr)
            fuse_pollhandle_destroy(std::exchange(file.poll, nullptr));
    }
    ::rmdir(mountPoint.c_str());
    return clean;
}

std::string THidrawFuseFixture::AddNode(sim::TEmulatedHid& device)
{
    std::lock_guard<std::mutex> lock(server_->mutex);
    const size_t node = server_->nodes.size();
    server_->nodes.push_back(&device);
    server_->unplugged.push_back(false);
    device.OnInputReport = [server = server_.get(), node](const std::vector<uint8_t>& report) {
        server->Deliver(node, report);
    };
    return server_->mountPoint + "/hidraw" + std::to_string(node);
}

void THidrawFuseFixture::Unplug(const sim::TEmulatedHid& device)
{
    const long node = server_->IndexOf(device);
    if (node >= 0)
        server_->Unplug(static_cast<size_t>(node));
}

int THidrawFuseFixture::ReportsRead() const
{
    return server_->reportsRead;
}

int THidrawFuseFixture::ReadCount() const
{
    return server_->reads;
}

int THidrawFuseFixture::OpenFileCount(const sim::TEmulatedHid& device) const
{
    const long node = server_->IndexOf(device);
    std::lock_guard<std::mutex> lock(server_->mutex);
    return static_cast<int>(std::count_if(server_->files.begin(), server_->files.end(),
                                          [&](const auto& file) { return long(file.second.node) == node; }));
}

int THidrawFuseFixture::IoctlCount() const
{
    return server_->ioctls;
}

void THidrawFuseFixture::InterruptNextFeatureSet()
{
    server_->interruptNextSet = true;
}

} // namespace qzr::test
