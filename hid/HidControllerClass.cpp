/*
 * Implements the HID interface object and the controller that keeps one per listed interface. A
 * THidDevice opens its path only briefly when built, to read its attributes; after that it opens
 * lazily through EnsureOpen, and only while it is plugged in and either checked out or inside a
 * handler. On each device-node change the controller builds a fresh list and unplugs entries whose
 * key is gone or whose handle reaches a plug that has gone. It then drops fresh duplicates of
 * known keys, appends the rest as arrivals and recounts. Handlers may re-enter or run nested
 * loops, so reentry is refused and list walks look entries up again.
 */
#include "hid/HidControllerClass.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace qzr {

namespace {

// Sets a flag for the length of a handler call, also when the handler throws.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    // A reference, so the scope must not outlive the flag it clears.
    bool& flag_;
};

// Called only for interfaces that produced a device, so an outcome with an error keeps its ids
// unset.
void NoteIds(THidInterface& interface, const THidAttributes& attributes) {
    interface.idsKnown = true;
    interface.vendorID = attributes.VendorID;
    interface.productID = attributes.ProductID;
}

// Whether `device`, offered at `index`, is still in the list: almost always still at its index.
bool IsListed(const std::vector<std::unique_ptr<THidDevice>>& devices, const THidDevice* device, size_t index) {
    // Fast path: the entry is normally where it was offered, so the full search runs only when a
    // handler reshaped the list.
    if (index < devices.size() && devices[index].get() == device)
        return true;
    return std::any_of(devices.begin(), devices.end(),
                       [device](const auto& entry) { return entry.get() == device; });
}

// The instance keys of the entries that pass `counts`: one look-up per entry instead of a
// walk through the other list, so a comparison stays linear in the number of interfaces.
using TInstanceKeys = std::unordered_set<std::string_view>;

// The string_views borrow each device's DeviceInstance, so a set is only valid while the devices
// it was built from still exist.
template <typename Counts>
TInstanceKeys KeysOf(const std::vector<std::unique_ptr<THidDevice>>& devices, Counts counts) {
    TInstanceKeys keys;
    keys.reserve(devices.size());
    for (const auto& device : devices)
        if (device && counts(*device))
            keys.insert(device->PnPInfo().DeviceInstance);
    return keys;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// THidDevice

THidDevice::THidDevice(THidDeviceController* controller, IHidPlatform& platform, THidPnPInfo info,
                       THidPlugEvent unplugHandler)
    : controller_(controller), platform_(platform), pnpInfo_(std::move(info)),
      unplugHandler_(std::move(unplugHandler)) {
    THidHandle handle = OpenPath();
    if (handle == InvalidHidHandle)
        throw EControllerError("Device cannot be opened", platform_.LastError());
    attributes_ = THidAttributes{};
    attributes_.Size = 12;
    // errno is cleared before the call, so a failure reports its own error rather than a stale
    // one.
    errno = 0;
    bool identified = platform_.GetAttributes(handle, attributes_);
    // The error is read before Close, which could overwrite it.
    const int identifyError = identified ? 0 : platform_.LastError();
    platform_.Close(handle);
    if (!identified)
        throw EControllerError("Device cannot be identified", identifyError);
}

THidDevice::~THidDevice() {
    CloseHandles();
}

THidHandle THidDevice::OpenPath() {
    errno = 0;
    // Read-write is tried first and read-only is the fallback; readWrite_ records which of the two
    // worked.
    THidHandle handle = platform_.Open(pnpInfo_.DevicePath, true);
    readWrite_ = handle != InvalidHidHandle;
    if (!readWrite_) {
        errno = 0;
        handle = platform_.Open(pnpInfo_.DevicePath, false);
    }
    return handle;
}

bool THidDevice::EnsureOpen() {
    // Opens only when accessible; a handle that is already open is reused until CloseHandles.
    if (IsAccessible() && handle_ == InvalidHidHandle) {
        handle_ = OpenPath();
        if (handle_ != InvalidHidHandle) {
            // A nonzero request is applied, then the real count is read back, so the field shows
            // what the platform actually uses.
            if (NumInputBuffers != 0)
                platform_.SetNumInputBuffers(handle_, static_cast<uint32_t>(NumInputBuffers));
            uint32_t count = 0;
            if (platform_.GetNumInputBuffers(handle_, count))
                NumInputBuffers = static_cast<int32_t>(count);
        }
    }
    return handle_ != InvalidHidHandle;
}

void THidDevice::QueryCaps(THidCaps& caps) {
    caps = THidCaps{};
    // Preparsed data is fetched once, with a handle opened and closed for it; a failed fetch
    // leaves preparsedFetched_ false, so the next call tries again.
    if (!preparsedFetched_ && EnsureOpen()) {
        preparsed_.clear();
        preparsedFetched_ = platform_.GetPreparsedData(handle_, preparsed_);
        if (!preparsedFetched_)
            preparsed_.clear();
        CloseHandles();
    }
    // Caps stay zeroed when GetCaps fails, for example on an empty preparsed buffer.
    if (!platform_.GetCaps(preparsed_, caps))
        caps = THidCaps{};
}

bool THidDevice::GetFeatureReport(uint8_t* buffer, int32_t length) {
    // Null, non-positive lengths and an inaccessible device all give false without any transfer.
    if (buffer == nullptr || length <= 0 || !EnsureOpen())
        return false;
    errno = 0;
    return NoteTransfer(platform_.GetFeature(handle_, buffer, length));
}

bool THidDevice::SetFeatureReport(const uint8_t* buffer, int32_t length) {
    if (buffer == nullptr || length <= 0 || !EnsureOpen())
        return false;
    errno = 0;
    return NoteTransfer(platform_.SetFeature(handle_, buffer, length));
}

bool THidDevice::NoteTransfer(bool transferred) {
    // Sticky: once a transfer found the device gone, IsGone stays true for this object.
    if (!transferred && platform_.IsGoneError(platform_.LastError()))
        transferFoundGone_ = true;
    return transferred;
}

bool THidDevice::HandleIsCurrent() {
    // No handle counts as current, so a closed device is never unplugged for this reason alone.
    return handle_ == InvalidHidHandle || platform_.HandleIsCurrent(handle_);
}

void THidDevice::CloseHandles() {
    if (handle_ != InvalidHidHandle) {
        platform_.Close(handle_);
        handle_ = InvalidHidHandle;
    }
    // Reset to 0, so the next open keeps the platform default unless a caller sets a count again.
    NumInputBuffers = 0;
}

void THidDevice::Unplug() {
    CloseHandles();
    pluggedIn_ = false;
    // Cleared before the call, so the handler runs once even if it unplugs again.
    THidPlugEvent handler = std::move(unplugHandler_);
    unplugHandler_ = nullptr;
    if (handler)
        handler(*this);
}

// ---------------------------------------------------------------------------------------------
// THidDeviceController

THidDeviceController::THidDeviceController(IHidPlatform& platform, IEventPoster& poster)
    : platform_(platform), poster_(poster), alive_(std::make_shared<bool>(true)) {
    // Without the services, no callback is installed and no start-up announcement is posted.
    if (!platform_.ServicesPresent())
        return;
    // The callbacks hold their own copy of the flag, so one that fires after destruction reads
    // false and does nothing.
    std::shared_ptr<bool> alive = alive_;
    platform_.SetChangeCallback([this, alive] {
        if (*alive)
            HandleDeviceChangeMessage(DevNodesChanged, 0);
    });
    // The posted announcement carries -1, which DeviceChange treats as a change, so OnDeviceChange
    // fires once at start-up even with an unchanged list.
    poster_.Post([this, alive] {
        if (*alive)
            HandleDeviceChangeMessage(DevNodesChanged, -1);
    });
}

THidDeviceController::~THidDeviceController() {
    // Application handlers are cleared first, so destruction fires none of them. A checked-out
    // device still runs its own unplug handler, copied when it was built.
    OnDeviceChange = nullptr;
    OnDeviceUnplug = nullptr;
    OnEnumerate = nullptr;
    destroying_ = true;
    *alive_ = false;
    if (platform_.ServicesPresent())
        platform_.SetChangeCallback(nullptr);
    for (auto& device : devices_) {
        device->controller_ = nullptr;
        if (device->checkedOut_)
            device->Unplug();
    }
    devices_.clear();
}

void THidDeviceController::HandleDeviceChangeMessage(uint32_t event, int32_t parameter) {
    // A notification that arrives during a comparison is dropped, not queued.
    if (destroying_ || event != DevNodesChanged || inChange_)
        return;
    lastParameter_ = parameter;
    // Cleared also when a handler throws: a stuck flag would drop every later notification.
    TFlagScope inChange(inChange_);
    DeviceChange();
}

// Also notes what opening each interface gave, so that a device that is not found can be
// explained without opening anything again.
std::vector<std::unique_ptr<THidDevice>> THidDeviceController::BuildPresentList() {
    std::vector<std::unique_ptr<THidDevice>> present;
    // Reset on every build; taken is set only when enumeration succeeds.
    lastListing_ = THidListing{};
    if (!platform_.ServicesPresent())
        return present;
    std::vector<THidInterface> interfaces;
    if (!platform_.EnumerateInterfaces(interfaces))
        return present;
    lastListing_.taken = true;
    present.reserve(interfaces.size());
    for (const THidInterface& item : interfaces) {
        // The error starts at 0 and stays so for interfaces that open. A failure without a system
        // error is recorded as EIO, so a failed node never shows 0.
        THidNodeOutcome& outcome = lastListing_.nodes.emplace_back(THidNodeOutcome{item, 0});
        try {
            present.push_back(std::make_unique<THidDevice>(
                this, platform_, THidPnPInfo(item.instanceKey, item.devicePath), OnDeviceUnplug));
            NoteIds(outcome.interface, present.back()->Attributes());
        } catch (const EControllerError& error) {
            // An interface that cannot be opened or identified yields no entry.
            outcome.error = error.SystemError() != 0 ? error.SystemError() : EIO;
        }
    }
    return present;
}

void THidDeviceController::DeviceChange() {
    // -1 marks the posted start-up announcement.
    bool changed = lastParameter_ == -1;
    std::vector<std::unique_ptr<THidDevice>> present = BuildPresentList();

    const TInstanceKeys presentKeys = KeysOf(present, [](const THidDevice&) { return true; });
    // Walks backwards, so erasing entry i does not shift entries still to be visited.
    for (size_t i = devices_.size(); i-- > 0;) {
        THidDevice& old = *devices_[i];
        // An open handle to a plug that has gone: the entry is unplugged although its key is
        // listed again, and the plug now under the key arrives as a new entry.
        if (old.pluggedIn_ && presentKeys.contains(old.pnpInfo_.DeviceInstance) && old.HandleIsCurrent())
            continue;
        old.Unplug();
        if (OnRemoval) {
            TFlagScope inHandler(old.inHandler_);
            OnRemoval(old);
        }
        // Erased only if not checked out and still at i after the handler. A checked-out entry
        // stays, unplugged, for its borrower.
        if (!old.checkedOut_ && i < devices_.size() && devices_[i].get() == &old)
            devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }

    // Only plugged-in entries count as known, so a key whose checked-out entry was unplugged
    // arrives again as a new entry.
    const TInstanceKeys knownKeys = KeysOf(devices_, [](const THidDevice& old) { return old.pluggedIn_; });
    for (auto& entry : present) {
        if (knownKeys.contains(entry->pnpInfo_.DeviceInstance)) {
            // The duplicate is detached from the controller before it is destroyed; its destructor
            // closes any handle.
            entry->controller_ = nullptr;
            entry.reset();
        }
    }

    for (auto& entry : present) {
        if (!entry)
            continue;
        devices_.push_back(std::move(entry));
        changed = true;
        THidDevice& arrived = *devices_.back();
        if (OnArrival) {
            TFlagScope inHandler(arrived.inHandler_);
            OnArrival(arrived);
        }
    }

    Recount();
    if (changed && OnDeviceChange)
        OnDeviceChange(*this);
}

void THidDeviceController::Recount() {
    checkedIn_ = 0;
    checkedOut_ = 0;
    unplugged_ = 0;
    for (const auto& device : devices_) {
        if (device->checkedOut_)
            ++checkedOut_;
        else
            ++checkedIn_;
        if (!device->pluggedIn_)
            ++unplugged_;
    }
    // Unplugged entries remain only while checked out, so they are moved out of the checked-out
    // count. For example, 3 entries with 2 checked out, one of them unplugged, give checkedIn 1,
    // checkedOut 1 and unplugged 1.
    checkedOut_ -= unplugged_;
}

int32_t THidDeviceController::OfferDevices() {
    const int32_t total = Count();
    int32_t offered = 0;
    // A handler that runs a nested event loop may let the list change under the walk, so each
    // step looks the entry up afresh.
    for (int32_t index = 0; index < total && index < Count(); ++index) {
        THidDevice* device = devices_[static_cast<size_t>(index)].get();
        if (!device->pluggedIn_)
            continue;
        ++offered;
        bool goOn = false;
        // With no OnEnumerate, goOn stays false, so the walk stops after the first plugged-in
        // entry and returns 1.
        if (OnEnumerate) {
            // Set so that EnsureOpen may open the device inside the handler; cleared afterwards
            // only if the entry is still listed.
            device->inHandler_ = true;
            try {
                goOn = OnEnumerate(*device, index);
            } catch (...) {
                if (IsListed(devices_, device, static_cast<size_t>(index)))
                    device->inHandler_ = false;
                throw;
            }
            if (IsListed(devices_, device, static_cast<size_t>(index))) {
                device->inHandler_ = false;
                // A handle opened inside the handler is closed unless the handler checked the
                // device out.
                if (!device->checkedOut_)
                    device->CloseHandles();
            }
        }
        if (!goOn)
            break;
    }
    return offered;
}

bool THidDeviceController::CheckOutAt(int32_t Idx, THidDevice*& HidDev) {
    // HidDev is null on every failure: an index out of range, or a device already checked out.
    HidDev = nullptr;
    if (Idx < 0 || Idx >= Count())
        return false;
    THidDevice& device = *devices_[static_cast<size_t>(Idx)];
    if (device.checkedOut_)
        return false;
    device.checkedOut_ = true;
    // The counters change here directly; Recount runs only after a device change.
    ++checkedOut_;
    --checkedIn_;
    HidDev = &device;
    return true;
}

} // namespace qzr
