/*
 * Implements the HID platform interface on Linux by pairing udev, which lists hidraw nodes,
 * supplies their ids, USB version and instance keys and announces plugs, with the hidraw helpers
 * that open nodes and move reports. A handle is the node's file descriptor widened to THidHandle,
 * and FdOf narrows it back. Open records each feature file's path in nodePaths_, so that
 * GetPreparsedData can name the node's sysfs report_descriptor file for descriptors too long for
 * the ioctl; Close drops that entry. Input handles are separate descriptors that are not kept in
 * the map. The udev context and monitor are made once in the constructor and released in the
 * destructor.
 */
#include "hid/linux/HidrawPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <libudev.h>
#include <sys/stat.h>

#include "hid/HidReportDescriptor.h"
#include "hid/linux/HidrawDevice.h"

namespace qzr {

namespace {

constexpr const char* HidrawSubsystem = "hidraw";

// Holds one udev_device reference and drops it when the scope ends, so every early return below
// still releases the device looked up.
struct TDeviceRef {
    udev_device* device;
    ~TDeviceRef() { udev_device_unref(device); }
};

int FdOf(THidHandle handle)
{
    // A negative handle, or one too large for int, becomes -1; the feature and attribute calls
    // check for it before any ioctl.
    return handle >= 0 && handle <= INT32_MAX ? static_cast<int>(handle) : -1;
}

bool IsPlugAction(const char* action)
{
    // Only arrival and removal count as a plug; any other udev action, or an event with no action,
    // is ignored.
    return action != nullptr &&
           (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0);
}

} // namespace

THidrawPlatform::THidrawPlatform(std::string sysfsClassDir)
    : udev_(udev_new()), sysfsClassDir_(std::move(sysfsClassDir))
{
    // Without a udev context, nodes can still be opened by path, but enumeration, udev ids, the
    // USB version and notifications are unavailable, and monitorError_ says why.
    if (udev_ != nullptr)
        StartMonitor();
    else
        monitorError_ = "udev is not available";
}

THidrawPlatform::~THidrawPlatform()
{
    // The monitor is released before the context it was made from.
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
}

void THidrawPlatform::StartMonitor()
{
    // Listens to events that udev has already processed, not raw kernel events, so a node's
    // properties are in place when its plug is announced.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr) {
        monitorError_ = "cannot open the udev netlink socket";
        return;
    }
    // The filter keeps other subsystems' events off the socket. If filtering or receiving fails,
    // the monitor is dropped, so NotificationFd gives -1 and DispatchNotifications does nothing.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, HidrawSubsystem, nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        monitorError_ = "cannot receive udev events";
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

// The HID device's sysfs name (bus:vendor:product.sequence) gets a new sequence number at every
// plug, while hidraw minor numbers are handed out again.
std::string THidrawPlatform::InstanceKeyOf(udev_device* hidraw)
{
    // With no hid parent, or a parent with no name, the key falls back to the node's own syspath,
    // and to an empty key when even that is missing.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    const char* name = hid != nullptr ? udev_device_get_sysname(hid) : nullptr;
    if (name == nullptr)
        name = udev_device_get_syspath(hidraw);
    return name != nullptr ? name : "";
}

// The ids of the HID device above the node, from its HID_ID property (bus:vendor:product, in
// hex), which udev knows without the node being opened.
THidInterface THidrawPlatform::InterfaceOf(udev_device* hidraw, const char* node)
{
    // The key and node path are filled in even when the ids stay unknown.
    THidInterface interface{InstanceKeyOf(hidraw), node};
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    const char* id = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    unsigned bus = 0, vendor = 0, product = 0;
    // All three fields must parse and vendor and product must fit in 16 bits; otherwise idsKnown
    // stays false and the ids keep their defaults.
    if (id != nullptr && std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) == 3 &&
        vendor <= 0xFFFF && product <= 0xFFFF) {
        interface.idsKnown = true;
        interface.vendorID = static_cast<uint16_t>(vendor);
        interface.productID = static_cast<uint16_t>(product);
    }
    return interface;
}

THidInterface THidrawPlatform::InterfaceOfNode(const std::string& path) const
{
    struct stat status{};
    // A device can only be looked up by its number when the path names a character device; a
    // missing path, a regular file or a missing context yields key "-" with no ids.
    if (udev_ == nullptr || ::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return {"-", path};
    // stat follows links, so st_rdev is the real node's device number even for a path reached
    // through a link.
    TDeviceRef hidraw{udev_device_new_from_devnum(udev_, 'c', status.st_rdev)};
    const char* subsystem =
        hidraw.device != nullptr ? udev_device_get_subsystem(hidraw.device) : nullptr;
    // A character device of another subsystem is not a hidraw node and gets the same placeholder.
    if (subsystem == nullptr || std::strcmp(subsystem, HidrawSubsystem) != 0)
        return {"-", path};
    return InterfaceOf(hidraw.device, path.c_str());
}

bool THidrawPlatform::EnumerateInterfaces(std::vector<THidInterface>& interfaces)
{
    // Cleared first, so a failure leaves no stale interfaces behind.
    interfaces.clear();
    if (udev_ == nullptr)
        return false;
    udev_enumerate* enumeration = udev_enumerate_new(udev_);
    if (enumeration == nullptr)
        return false;
    // If matching or scanning fails, nothing is listed and false is returned, but the enumeration
    // is still released below.
    bool scanned = udev_enumerate_add_match_subsystem(enumeration, HidrawSubsystem) >= 0 &&
                   udev_enumerate_scan_devices(enumeration) >= 0;
    udev_list_entry* entry = scanned ? udev_enumerate_get_list_entry(enumeration) : nullptr;
    for (; entry != nullptr; entry = udev_list_entry_get_next(entry)) {
        TDeviceRef hidraw{udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry))};
        // A device that vanished between the scan and this lookup gives null and is skipped.
        if (hidraw.device == nullptr)
            continue;
        const char* node = udev_device_get_devnode(hidraw.device);
        // Devices without a /dev node are left out.
        if (node != nullptr)
            interfaces.push_back(InterfaceOf(hidraw.device, node));
    }
    udev_enumerate_unref(enumeration);
    // True even when no hidraw node exists, since an empty scan is still a success.
    return scanned;
}

THidHandle THidrawPlatform::Open(const std::string& path, bool readWrite)
{
    const int fd = hidraw::OpenNode(path, readWrite);
    if (fd < 0)
        return InvalidHidHandle;
    // A descriptor number handed out again after a close has its entry overwritten with the new
    // path.
    nodePaths_[fd] = path;
    return fd;
}

void THidrawPlatform::Close(THidHandle handle)
{
    const int fd = FdOf(handle);
    // Erased before closing, so no stale path stays attached to a number that the next open may
    // reuse.
    nodePaths_.erase(fd);
    hidraw::CloseNode(fd);
}

// The node's own name (hidrawN) names its folder in sysfs, also when it is reached through a
// link of another name.
std::string THidrawPlatform::SysfsDescriptorOf(const std::string& nodePath) const
{
    std::error_code error;
    // Resolves a link of another name to the real hidrawN; if that fails, the last component of
    // the given path is used.
    std::filesystem::path node = std::filesystem::canonical(nodePath, error);
    if (error)
        node = nodePath;
    // With the default folder, /dev/hidraw3 gives
    // /sys/class/hidraw/hidraw3/device/report_descriptor.
    return sysfsClassDir_ + "/" + node.filename().string() + "/device/report_descriptor";
}

bool THidrawPlatform::GetAttributes(THidHandle handle, THidAttributes& attributes)
{
    const int fd = FdOf(handle);
    hidraw::TRawInfo info;
    // Vendor and product come from the node's own ioctl, so they are read even when udev is
    // absent.
    if (fd < 0 || !hidraw::ReadRawInfo(fd, info))
        return false;
    attributes.Size = sizeof(THidAttributes);
    attributes.VendorID = info.vendorID;
    attributes.ProductID = info.productID;
    // The hidraw info carries no version, so it is taken from udev, and is 0 when unknown.
    attributes.VersionNumber = UsbVersionOf(fd);
    return true;
}

// bcdDevice of the USB device above the node; 0 for a node that is not a USB device's (or not
// a device node at all).
uint16_t THidrawPlatform::UsbVersionOf(int fd) const
{
    struct stat status{};
    // fstat on the open descriptor finds the device number without going back to the path.
    if (udev_ == nullptr || ::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return 0;
    TDeviceRef hidraw{udev_device_new_from_devnum(udev_, 'c', status.st_rdev)};
    if (hidraw.device == nullptr)
        return 0;
    // Climbs to the USB device rather than the interface, because bcdDevice belongs to the device;
    // nodes on other buses have no such parent and yield 0.
    udev_device* usb =
        udev_device_get_parent_with_subsystem_devtype(hidraw.device, "usb", "usb_device");
    const char* bcd = usb != nullptr ? udev_device_get_sysattr_value(usb, "bcdDevice") : nullptr;
    if (bcd == nullptr)
        return 0;
    char* end = nullptr;
    // bcdDevice is hex text, so "0123" gives 0x0123; text with no hex digits, or a value above
    // 0xFFFF, gives 0.
    const unsigned long value = std::strtoul(bcd, &end, 16);
    return end != bcd && value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
}

bool THidrawPlatform::GetPreparsedData(THidHandle handle, std::vector<uint8_t>& preparsed)
{
    const int fd = FdOf(handle);
    const auto node = nodePaths_.find(fd);
    // For a handle not opened through Open, or already closed, no sysfs file is known, and the
    // descriptor read is limited to what the ioctl can copy.
    const std::string sysfsFile = node != nodePaths_.end() ? SysfsDescriptorOf(node->second) : "";
    return fd >= 0 && hidraw::ReadReportDescriptor(fd, preparsed, sysfsFile);
}

bool THidrawPlatform::GetCaps(const std::vector<uint8_t>& preparsed, THidCaps& caps)
{
    // The preparsed data is the raw descriptor itself; the end check tells the parser whether its
    // tail may be missing.
    return CapsFromReportDescriptor(preparsed, caps, hidraw::EndOfReadDescriptor(preparsed));
}

bool THidrawPlatform::GetFeature(THidHandle handle, uint8_t* buffer, int32_t length)
{
    const int fd = FdOf(handle);
    // A handle out of int range is refused before hidraw::GetFeature checks the length.
    return fd >= 0 && hidraw::GetFeature(fd, buffer, length);
}

bool THidrawPlatform::SetFeature(THidHandle handle, const uint8_t* buffer, int32_t length)
{
    const int fd = FdOf(handle);
    return fd >= 0 && hidraw::SetFeature(fd, buffer, length);
}

// A descriptor of its own, so reading never disturbs the feature file that the device object
// opens and closes; hidraw gives every open file its own queue of reports.
THidHandle THidrawPlatform::OpenInput(const std::string& path, std::vector<uint8_t>& descriptor)
{
    const int fd = hidraw::OpenInputNode(path);
    if (fd < 0)
        return InvalidHidHandle;
    // The descriptor is read through the input file itself. If the read fails, the file is closed
    // so no handle is left open.
    if (!hidraw::ReadReportDescriptor(fd, descriptor, SysfsDescriptorOf(path))) {
        hidraw::CloseNode(fd);
        return InvalidHidHandle;
    }
    return fd;
}

void THidrawPlatform::CloseInput(THidHandle input)
{
    // Input handles have no nodePaths_ entry, so only the file needs closing.
    hidraw::CloseNode(FdOf(input));
}

TWaitable THidrawPlatform::InputFd(THidHandle input) const
{
    // The caller waits on the descriptor itself for input to become readable.
    return FdOf(input);
}

int32_t THidrawPlatform::ReadInput(THidHandle input, uint8_t* buffer, int32_t size)
{
    return hidraw::ReadInputReport(FdOf(input), buffer, size);
}

void THidrawPlatform::SetChangeCallback(std::function<void()> callback)
{
    // An empty function silences the announcements; a replacement applies from the next dispatched
    // event.
    changeCallback_ = std::move(callback);
}

TWaitable THidrawPlatform::NotificationFd() const
{
    // -1 tells the caller there is nothing to wait on.
    return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1;
}

// Drains the monitor; each arrival or removal is one announcement. The callback may run a
// nested event loop that dispatches again, so no device is held across it.
void THidrawPlatform::DispatchNotifications()
{
    if (monitor_ == nullptr)
        return;
    // The drain ends when no further event can be received.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const bool plug = IsPlugAction(udev_device_get_action(device));
        udev_device_unref(device);
        // Events are not merged, so two plugs in one drain give two callbacks.
        if (plug && changeCallback_)
            changeCallback_();
    }
}

} // namespace qzr
