/*
 * Stands in for the HID platform: emulated devices are plugged into a list of plugs, each with a
 * sysfs-style instance key and a /sim/hidrawN path. The host reaches plugged devices through
 * numbered handles. Handles from Open carry feature transfers and attribute queries to the device
 * through DeviceOf, while each OpenInput handle owns a packet pipe that the device's input reports
 * are copied into. Plug and Unplug post change notifications through the event poster, and
 * rebooting pedals are unplugged and plugged again after a delay. A shared alive flag keeps tasks
 * that outlive the platform from touching it.
 */
#include "hid/sim/SimulatedPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "hid/HidReportDescriptor.h"

namespace qzr::sim {

namespace {
constexpr uint32_t DefaultInputBuffers = 32;
constexpr uint32_t MinInputBuffers = 2;
constexpr uint32_t MaxInputBuffers = 512;
} // namespace

TSimulatedPlatform::TSimulatedPlatform(IEventPoster& poster, bool servicesPresent)
    : servicesPresent(servicesPresent), poster_(poster), alive_(std::make_shared<bool>(true)) {}

// Devices are shared and may outlive the platform, so their callbacks, which capture this, are
// cleared, and the alive flag stops tasks still queued on the poster.
TSimulatedPlatform::~TSimulatedPlatform() {
    *alive_ = false;
    for (TPlug& plug : plugs_) {
        plug.device->OnInputReport = nullptr;
        if (auto pedals = std::dynamic_pointer_cast<TEmulatedPedals>(plug.device))
            pedals->OnBusDrop = nullptr;
    }
    while (!inputs_.empty())
        CloseInput(inputs_.begin()->first);
}

std::string TSimulatedPlatform::FreePath() const {
    // Takes the lowest free minor: with hidraw0 and hidraw2 plugged, the next device gets
    // /sim/hidraw1, so an unplugged device's path is reused.
    for (int minor = 0;; ++minor) {
        std::string path = "/sim/hidraw" + std::to_string(minor);
        if (!plugIdOfPath_.contains(path))
            return path;
    }
}

std::string TSimulatedPlatform::Plug(std::shared_ptr<TEmulatedHid> device) {
    if (!device || FindPlug(*device))
        return {};
    std::string key = NewInstanceKey(device);
    // Attach runs on every plug, so a replugged pedal comes back with fresh state; both callbacks
    // are wired again because Unplug cleared OnInputReport.
    device->Attach();
    WireBusDrop(device);
    WireInput(device);
    // Plug ids only grow and erasing keeps the order, so plugs_ stays sorted by id, which
    // FindPlug(uint64_t) relies on.
    plugs_.push_back({nextPlugId_++, key, FreePath(), std::move(device)});
    plugIdOfPath_[plugs_.back().path] = plugs_.back().id;
    PostNotification();
    return key;
}

std::string TSimulatedPlatform::NewInstanceKey(const std::shared_ptr<TEmulatedHid>& device) {
    // For vendor 0x16C0, product 0x0612 and sequence 5, the key is 0003:16C0:0612.0005.
    char key[32];
    // Named like a HID device in sysfs: bus, vendor, product and a sequence number that grows
    // with every plug, so a device plugged in again is a different interface.
    std::snprintf(key, sizeof key, "0003:%04X:%04X.%04X", device->VendorID(), device->ProductID(),
                  nextSequence_++);
    // Every plug's key is remembered, so that the flag may be set while a device is plugged.
    for (auto& [former, formerKey] : formerKeys_) {
        // Entries whose device is gone never match and are never removed.
        if (former.lock() != device) continue;
        // With keepInstanceKeys set, a returning device gets its first key back, although a
        // sequence number was still used up.
        if (!keepInstanceKeys) formerKey = key;
        return formerKey;
    }
    formerKeys_.emplace_back(device, key);
    return key;
}

std::shared_ptr<TEmulatedPedals> TSimulatedPlatform::PlugPedals(uint16_t serialNumber) {
    auto pedals = std::make_shared<TEmulatedPedals>(serialNumber);
    Plug(pedals);
    return pedals;
}

std::shared_ptr<TEmulatedHid> TSimulatedPlatform::PlugKeyboard() {
    auto keyboard = std::make_shared<TEmulatedHid>(MakeKeyboard());
    Plug(keyboard);
    return keyboard;
}

std::shared_ptr<TEmulatedHid> TSimulatedPlatform::PlugMouse() {
    auto mouse = std::make_shared<TEmulatedHid>(MakeMouse());
    Plug(mouse);
    return mouse;
}

bool TSimulatedPlatform::Unplug(const TEmulatedHid& device) {
    auto it = std::find_if(plugs_.begin(), plugs_.end(),
                           [&](const TPlug& p) { return p.device.get() == &device; });
    if (it == plugs_.end())
        return false;
    // Readers of this plug see the end of the stream, but their entries stay in inputs_ until
    // CloseInput. Open handles stay too, and they fail from now on because their plug id no longer
    // resolves.
    HangUpInputs(it->id);
    it->device->OnInputReport = nullptr;
    plugIdOfPath_.erase(it->path);
    plugs_.erase(it);
    PostNotification();
    return true;
}

void TSimulatedPlatform::NotifyUnrelatedChange() {
    PostNotification();
}

void TSimulatedPlatform::WireBusDrop(const std::shared_ptr<TEmulatedHid>& device) {
    auto pedals = std::dynamic_pointer_cast<TEmulatedPedals>(device);
    if (!pedals)
        return;
    // The handler is stored in the device itself, so it holds the device weakly to keep the device
    // from owning itself.
    std::weak_ptr<TEmulatedPedals> weak = pedals;
    std::shared_ptr<bool> alive = alive_;
    pedals->OnBusDrop = [this, weak, alive](TBusDrop why) {
        auto dropped = weak.lock();
        if (!dropped || !*alive)
            return;
        Unplug(*dropped);
        if (why != TBusDrop::Reboot)
            return;
        // The delayed task holds the device strongly, so the device survives until it is
        // replugged. Plug then gives it a new plug id and, unless keepInstanceKeys is set, a new
        // instance key, so handles opened before the reboot never become current again.
        poster_.PostDelayed(rebootDelayMs, [this, dropped, alive] {
            if (*alive)
                Plug(dropped);
        });
    };
}

void TSimulatedPlatform::WireInput(const std::shared_ptr<TEmulatedHid>& device) {
    // The raw pointer is only compared against the plugs, so DeliverInput drops reports from a
    // device that is not plugged.
    TEmulatedHid* sender = device.get();
    device->OnInputReport = [this, sender](const std::vector<uint8_t>& report) {
        DeliverInput(*sender, report);
    };
}

void TSimulatedPlatform::DeliverInput(const TEmulatedHid& device, const std::vector<uint8_t>& report) {
    const TPlug* plug = FindPlug(device);
    if (!plug)
        return;
    // Each open input reader of the plug gets its own copy, so two readers of one device both see
    // every report.
    for (const auto& [handle, input] : inputs_) {
        if (input.plugId == plug->id)
            input.pipe->Send(report.data(), report.size());
    }
}

void TSimulatedPlatform::HangUpInputs(uint64_t plugId) {
    for (auto& [handle, input] : inputs_) {
        if (input.plugId == plugId)
            input.pipe->HangUp();
    }
}

THidHandle TSimulatedPlatform::OpenInput(const std::string& path, std::vector<uint8_t>& descriptor) {
    auto plug = std::find_if(plugs_.begin(), plugs_.end(), [&](const TPlug& p) { return p.path == path; });
    // A ReadWrite refusal does not stop an input reader; only an unplugged, off-bus or fully
    // refused device does.
    if (plug == plugs_.end() || !plug->device->OnBus() || plug->device->openRefusal == TOpenRefusal::All)
        return InvalidHidHandle;
    std::unique_ptr<TPacketPipe> pipe = TPacketPipe::Open();
    if (!pipe)
        return InvalidHidHandle;
    const THidHandle handle = nextHandle_++;
    inputs_[handle] = {plug->id, std::move(pipe)};
    descriptor = plug->device->ReportDescriptor();
    return handle;
}

void TSimulatedPlatform::CloseInput(THidHandle input) { inputs_.erase(input); }

TWaitable TSimulatedPlatform::InputFd(THidHandle input) const {
    const auto it = inputs_.find(input);
    return it != inputs_.end() ? it->second.pipe->ReaderWaitable() : NoWaitable;
}

int32_t TSimulatedPlatform::ReadInput(THidHandle input, uint8_t* buffer, int32_t size) {
    ++inputReads_;
    const auto it = inputs_.find(input);
    if (it == inputs_.end() || buffer == nullptr || size <= 0)
        return -1;
    return it->second.pipe->Receive(buffer, size);
}

TWaitable TSimulatedPlatform::InputSenderFd(const TEmulatedHid& device) const {
    const TPlug* plug = FindPlug(device);
    for (const auto& [handle, input] : inputs_) {
        // The first reader that has a sender end wins; on a system whose pipe has none, the result
        // is always NoWaitable.
        if (plug && input.plugId == plug->id && input.pipe->SenderDescriptor() != NoWaitable)
            return input.pipe->SenderDescriptor();
    }
    return NoWaitable;
}

void TSimulatedPlatform::PostNotification() {
    // Like a window message: it reaches only a listener that exists when the change happens.
    if (!changeCallback_ || !notificationError.empty())
        return;
    // and only that listener: one that replaced it meanwhile never sees it.
    std::shared_ptr<bool> alive = alive_;
    // The generation taken now is compared when the task runs. If a change is posted under
    // generation 3 and SetChangeCallback then bumps it to 4, the queued task does nothing.
    uint64_t listener = listenerGeneration_;
    poster_.Post([this, alive, listener] {
        if (*alive && listener == listenerGeneration_ && changeCallback_)
            changeCallback_();
    });
}

void TSimulatedPlatform::SetChangeCallback(std::function<void()> callback) {
    changeCallback_ = std::move(callback);
    ++listenerGeneration_;
}

bool TSimulatedPlatform::IsPlugged(const TEmulatedHid& device) const {
    return FindPlug(device) != nullptr;
}

std::string TSimulatedPlatform::InstanceKeyOf(const TEmulatedHid& device) const {
    const TPlug* plug = FindPlug(device);
    return plug ? plug->instanceKey : std::string();
}

std::string TSimulatedPlatform::PathOf(const TEmulatedHid& device) const {
    const TPlug* plug = FindPlug(device);
    return plug ? plug->path : std::string();
}

int TSimulatedPlatform::OpenHandleCount(const TEmulatedHid& device) const {
    const TPlug* plug = FindPlug(device);
    if (!plug)
        return 0;
    return int(std::count_if(handles_.begin(), handles_.end(),
                             [&](const auto& h) { return h.second.plugId == plug->id; }));
}

const TSimulatedPlatform::TPlug* TSimulatedPlatform::FindPlug(const TEmulatedHid& device) const {
    auto it = std::find_if(plugs_.begin(), plugs_.end(),
                           [&](const TPlug& p) { return p.device.get() == &device; });
    return it == plugs_.end() ? nullptr : &*it;
}

const TSimulatedPlatform::TPlug* TSimulatedPlatform::FindPlug(uint64_t plugId) const {
    auto it = std::lower_bound(plugs_.begin(), plugs_.end(), plugId,
                               [](const TPlug& p, uint64_t id) { return p.id < id; });
    return it == plugs_.end() || it->id != plugId ? nullptr : &*it;
}

std::shared_ptr<TEmulatedHid> TSimulatedPlatform::DeviceOf(THidHandle handle, bool needReadWrite) const {
    auto file = handles_.find(handle);
    // A query-only handle is refused where write access is needed, and a handle whose plug is gone
    // or off the bus yields nothing either.
    if (file == handles_.end() || (needReadWrite && !file->second.readWrite))
        return nullptr;
    const TPlug* plug = FindPlug(file->second.plugId);
    if (!plug || !plug->device->OnBus())
        return nullptr;
    return plug->device;
}

bool TSimulatedPlatform::EnumerateInterfaces(std::vector<THidInterface>& interfaces) {
    ++enumerations_;
    interfaces.clear();
    if (!servicesPresent || enumerationFails)
        return false;
    for (const TPlug& plug : plugs_)
        interfaces.push_back({plug.instanceKey, plug.path, true, plug.device->VendorID(),
                              plug.device->ProductID()});
    return true;
}

THidHandle TSimulatedPlatform::Open(const std::string& path, bool readWrite) {
    auto listed = plugIdOfPath_.find(path);
    const TPlug* plug = listed == plugIdOfPath_.end() ? nullptr : FindPlug(listed->second);
    if (!plug || !plug->device->OnBus()) {
        // ENOENT for a path that no plug holds, ENODEV for a plugged device that is off the bus.
        errno = plug ? ENODEV : ENOENT;
        return InvalidHidHandle;
    }
    TOpenRefusal refusal = plug->device->openRefusal;
    // A ReadWrite refusal still lets a query-only open through.
    if (refusal == TOpenRefusal::All || (readWrite && refusal == TOpenRefusal::ReadWrite)) {
        errno = plug->device->refusalErrno;
        return InvalidHidHandle;
    }
    THidHandle handle = nextHandle_++;
    handles_[handle] = {plug->id, readWrite, DefaultInputBuffers};
    ++opens_;
    return handle;
}

void TSimulatedPlatform::Close(THidHandle handle) {
    handles_.erase(handle);
}

bool TSimulatedPlatform::GetAttributes(THidHandle handle, THidAttributes& attributes) {
    std::shared_ptr<TEmulatedHid> device = DeviceOf(handle, false);
    // A query-only handle is enough here; identifyFails makes the attributes unreadable while the
    // device stays on the bus.
    if (!device || device->identifyFails) {
        errno = EIO;
        return false;
    }
    attributes.VendorID = device->VendorID();
    attributes.ProductID = device->ProductID();
    attributes.VersionNumber = device->VersionNumber();
    return true;
}

bool TSimulatedPlatform::GetPreparsedData(THidHandle handle, std::vector<uint8_t>& preparsed) {
    ++preparsedFetches_;
    std::shared_ptr<TEmulatedHid> device = DeviceOf(handle, false);
    if (!device)
        return false;
    // The preparsed data is the raw report descriptor, which GetCaps then parses.
    preparsed = device->ReportDescriptor();
    return true;
}

bool TSimulatedPlatform::GetCaps(const std::vector<uint8_t>& preparsed, THidCaps& caps) {
    return CapsFromReportDescriptor(preparsed, caps);
}

// Query-only handles cannot move reports; a transfer that moves less than asked fails.
// A device unplugged or off the bus (also one that left during the transfer without an
// answer) has gone: ENODEV, as hidraw says; a handle without write access is EBADF; a
// transfer the device answered short is EIO.
bool TSimulatedPlatform::TransferFailed(THidHandle handle, const std::shared_ptr<TEmulatedHid>& device,
                                        int32_t moved) const {
    if (device) {
        // When the device was reached, an off-bus device whose transfer returned -1 left
        // mid-transfer, which gives ENODEV; any other failure, a short answer included, gives EIO.
        // For example, a Short fault answers 5 of 17 bytes while the device stays on the bus, so
        // the result is EIO.
        errno = device->OnBus() || moved >= 0 ? EIO : ENODEV;
    } else {
        auto file = handles_.find(handle);
        // With no device, a known query-only handle to a still reachable device gives EBADF, and
        // an unknown handle or a gone device gives ENODEV.
        errno = file != handles_.end() && !file->second.readWrite && DeviceOf(handle, false) ? EBADF : ENODEV;
    }
    // Always false, so callers can write moved == length || TransferFailed(...).
    return false;
}

bool TSimulatedPlatform::GetFeature(THidHandle handle, uint8_t* buffer, int32_t length) {
    ++featureCalls_;
    std::shared_ptr<TEmulatedHid> device = DeviceOf(handle, true);
    if (!device || buffer == nullptr || length <= 0)
        return TransferFailed(handle, device, -1);
    const int32_t moved = device->GetFeature(buffer, length);
    // Success needs the whole requested length; any other count, -1 included, fails.
    return moved == length || TransferFailed(handle, device, moved);
}

bool TSimulatedPlatform::SetFeature(THidHandle handle, const uint8_t* buffer, int32_t length) {
    ++featureCalls_;
    std::shared_ptr<TEmulatedHid> device = DeviceOf(handle, true);
    if (!device || buffer == nullptr || length <= 0)
        return TransferFailed(handle, device, -1);
    const int32_t moved = device->SetFeature(buffer, length);
    return moved == length || TransferFailed(handle, device, moved);
}

bool TSimulatedPlatform::SetNumInputBuffers(THidHandle handle, uint32_t count) {
    auto file = handles_.find(handle);
    // Only counts from 2 to 512 are accepted. The count is stored and read back by
    // GetNumInputBuffers, and nothing else here uses it.
    if (file == handles_.end() || count < MinInputBuffers || count > MaxInputBuffers)
        return false;
    file->second.inputBuffers = count;
    return true;
}

bool TSimulatedPlatform::HandleIsCurrent(THidHandle handle) {
    const auto file = handles_.find(handle);
    // A handle outlives its plug: after an unplug, or after a reboot that replugs under a new plug
    // id, it is no longer current.
    return file != handles_.end() && FindPlug(file->second.plugId) != nullptr;
}

bool TSimulatedPlatform::GetNumInputBuffers(THidHandle handle, uint32_t& count) {
    auto file = handles_.find(handle);
    if (file == handles_.end())
        return false;
    count = file->second.inputBuffers;
    return true;
}

} // namespace qzr::sim
