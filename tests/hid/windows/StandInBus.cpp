#include "tests/hid/windows/StandInBus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dbt.h>
#include <fstream>

#include "hid/HidReportDescriptor.h"
#include "hid/LiveAxes.h"
#include "tests/support/CommandLine.h"

namespace qzr::test {

namespace {

// The I/O status a completed overlapped read leaves in OVERLAPPED::Internal.
constexpr LONG StatusSuccess = 0;
constexpr LONG StatusDeviceNotConnected = LONG(0xC000009D);
constexpr LONG StatusCancelled = LONG(0xC0000120);

const wchar_t* const TimerWindowClass = L"QzrStandInBusTimers";

// Keeps the low 16 bits as four lowercase hex digits, e.g. 0x16C0 gives "16c0"; eight chars hold
// the four digits and the terminator.
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFFu);
    return text;
}

// Sets the thread's last error and returns false, so callers can end with `return Fail(...)` or
// put it last in an `||` chain.
bool Fail(DWORD error) {
    ::SetLastError(error);
    return false;
}

// The top-level collection's usage, as the descriptor's first two items give it.
void TopLevelUsage(const std::vector<uint8_t>& descriptor, THidCaps& caps) {
    // Only when bytes 0 and 2 are these item prefixes; any other descriptor leaves both usages
    // zero from the THidCaps{} reset in GetPreparsed.
    if (descriptor.size() >= 4 && descriptor[0] == 0x05 && descriptor[2] == 0x09) {
        caps.UsagePage = descriptor[1];
        caps.Usage = descriptor[3];
    }
}

// Each field becomes one non-range value cap of count 1; LinkCollection stays 0 from the zeroing,
// and GetUsageValue compares against it.
windows::THidpValueCaps ValueCapsOf(const THidInputField& field) {
    windows::THidpValueCaps caps{};
    caps.UsagePage = field.usagePage;
    caps.ReportID = field.reportId;
    caps.IsAbsolute = TRUE;
    caps.HasNull = field.hasNullState;
    caps.BitSize = USHORT(field.bitSize);
    caps.ReportCount = 1;
    caps.LogicalMin = LONG(field.logicalMin);
    caps.LogicalMax = LONG(field.logicalMax);
    caps.UsageMin = field.usage;   // NotRange.Usage
    return caps;
}

} // namespace

// The window's user data holds this bus's address, and the pedals' callbacks capture `this`, so
// the bus must stay at this address while any device or timer can call it.
TStandInBus::TStandInBus() : folder_(MakeTestFolder("qzr-standin-")) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TimerWindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = TimerWindowClass;
    ::RegisterClassW(&windowClass);
    // HWND_MESSAGE makes a message-only window; its timers arrive as WM_TIMER only while this
    // thread dispatches messages.
    timerWindow_ = ::CreateWindowExW(0, TimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     windowClass.hInstance, nullptr);
    ::SetWindowLongPtrW(timerWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TStandInBus::~TStandInBus() {
    if (timerWindow_) ::DestroyWindow(timerWindow_);
    // The callbacks are cleared first because they capture this bus and a plug index, and the
    // shared devices may outlive the bus.
    for (TPlug& plug : plugs_) {
        plug.device->OnInputReport = nullptr;
        if (auto* pedals = dynamic_cast<sim::TEmulatedPedals*>(plug.device.get())) pedals->OnBusDrop = nullptr;
        if (plug.holder != INVALID_HANDLE_VALUE) ::CloseHandle(plug.holder);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Plugging the same device again makes a second plug with its own instance and path. Example:
// vendor 0x16C0, product 0x0612, instance 3 gives "hid#vid_16c0&pid_0612#3".
std::string TStandInBus::Plug(std::shared_ptr<sim::TEmulatedHid> device) {
    TPlug plug;
    plug.instance = nextInstance_++;
    const std::string name = "hid#vid_" + Hex4(device->VendorID()) + "&pid_" + Hex4(device->ProductID()) +
                             "#" + std::to_string(plug.instance);
    plug.path = (folder_ / name).string();
    // The file holds the device's name, so the path opens as an ordinary file.
    std::ofstream(folder_ / name) << device->Name();
    plug.device = std::move(device);
    plugs_.push_back(plug);
    // Wire gets an index, not a pointer, because later pushes can move plugs_.
    Wire(plugs_.size() - 1);
    return plug.path;
}

void TStandInBus::Wire(size_t index) {
    const std::shared_ptr<sim::TEmulatedHid>& device = plugs_[index].device;
    device->OnInputReport = [this, index](const std::vector<uint8_t>& report) { DeliverInput(index, report); };
    auto* pedals = dynamic_cast<sim::TEmulatedPedals*>(device.get());
    if (!pedals) return;
    // The pedals leave at once; after a reboot they come back only when timer index + 1 fires, and
    // any other drop is broadcast now.
    pedals->OnBusDrop = [this, index](sim::TBusDrop why) {
        Leave(index);
        if (why == sim::TBusDrop::Reboot)
            ::SetTimer(timerWindow_, index + 1, rebootDelayMs, nullptr);
        else
            BroadcastDeviceChange();
    };
}

// The rebooted pedals are back on their port, and only now do the removal and the arrival
// reach the program, one broadcast each.
LRESULT CALLBACK TStandInBus::TimerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Reads zero for the messages sent before the constructor stores the bus pointer, and those go
    // to DefWindowProcW.
    auto* bus = reinterpret_cast<TStandInBus*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_TIMER || !bus) return ::DefWindowProcW(window, message, wParam, lParam);
    ::KillTimer(window, wParam);
    bus->Return(size_t(wParam - 1));
    BroadcastDeviceChange();
    BroadcastDeviceChange();
    return 0;
}

// Gives the first present plug of the device; a device that has left gives nullptr, so
// HoldExclusively and RefuseOpening then do nothing.
TStandInBus::TPlug* TStandInBus::Find(const sim::TEmulatedHid& device) {
    for (TPlug& plug : plugs_) {
        if (plug.device.get() == &device && plug.present) return &plug;
    }
    return nullptr;
}

// Also a device on its way back from a reboot stays away.
void TStandInBus::Unplug(const sim::TEmulatedHid& device) {
    // Every plug of the device is visited: killing its timer cancels a pending reboot return, and
    // only a present plug leaves.
    for (size_t index = 0; index < plugs_.size(); ++index) {
        if (plugs_[index].device.get() != &device) continue;
        ::KillTimer(timerWindow_, index + 1);
        if (plugs_[index].present) Leave(index);
    }
}

void TStandInBus::Replug(const sim::TEmulatedHid& device) {
    // Walks from the newest plug, so only the device's latest plug comes back.
    for (size_t index = plugs_.size(); index-- > 0;) {
        if (plugs_[index].device.get() != &device) continue;
        ::KillTimer(timerWindow_, index + 1);
        if (plugs_[index].present) Leave(index);
        Return(index);
        return;
    }
}

// A pending read completes with the not-connected status and queued reports are dropped. The
// handle stays recorded until Closing, and Answering then fails its requests with
// ERROR_DEVICE_NOT_CONNECTED.
void TStandInBus::Leave(size_t index) {
    plugs_[index].present = false;
    for (auto& [handle, file] : files_) {
        if (file.plug != index) continue;
        if (file.read) Complete(*file.read, StatusDeviceNotConnected);
        file.read.reset();
        file.reports.clear();
    }
}

void TStandInBus::Return(size_t index) {
    TPlug& plug = plugs_[index];
    // Bumping the generation keeps handles opened before the leave failing even after the return,
    // e.g. a handle opened at generation 0 no longer answers at 1, so the program must reopen.
    ++plug.generation;
    plug.present = true;
    plug.device->Attach();
}

void TStandInBus::HoldExclusively(const sim::TEmulatedHid& device) {
    if (TPlug* plug = Find(device))
        plug->holder = ::CreateFileA(plug->path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

void TStandInBus::RefuseOpening(const sim::TEmulatedHid& device) {
    if (TPlug* plug = Find(device)) {
        // A directory now stands at the path, so opening it as a file no longer succeeds.
        std::filesystem::remove(plug->path);
        std::filesystem::create_directory(plug->path);
    }
}

windows::THidLibraryNames TStandInBus::Libraries() {
    return {StandInSetupApiName, StandInHidName, StandInFilesName};
}

void TStandInBus::ServeLoadedStandIns() {
    // Only libraries already loaded get this bus as host, so this is called after the platform has
    // loaded them.
    for (const char* name : {StandInSetupApiName, StandInHidName, StandInFilesName}) {
        if (HMODULE module = ::GetModuleHandleA(name))
            reinterpret_cast<TSetStandInHost>(reinterpret_cast<void*>(::GetProcAddress(module, SetStandInHostEntry)))(this);
    }
}

void TStandInBus::BroadcastDeviceChange() {
    ::PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

void TStandInBus::DispatchWindowMessages() {
    MSG message;
    // Drains this thread's queue, which is what runs the reboot timers.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The gate for device requests: an unknown handle gives ERROR_INVALID_HANDLE; a plug that left, a
// device off the bus or a stale generation gives ERROR_DEVICE_NOT_CONNECTED.
TStandInBus::TPlug* TStandInBus::Answering(HANDLE file) {
    const auto found = files_.find(file);
    if (found == files_.end()) {
        Fail(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    TPlug& plug = plugs_[found->second.plug];
    if (!plug.present || !plug.device->OnBus() || found->second.generation != plug.generation) {
        Fail(ERROR_DEVICE_NOT_CONNECTED);
        return nullptr;
    }
    return &plug;
}

bool TStandInBus::ListInterfaces(std::vector<TStandInInterface>& interfaces) {
    // On failure nothing is appended; on success present plugs are appended without clearing the
    // caller's vector.
    if (listingFails) return Fail(ERROR_INVALID_DATA);
    for (const TPlug& plug : plugs_) {
        if (plug.present) interfaces.push_back({plug.path, plug.instance});
    }
    return true;
}

bool TStandInBus::GetAttributes(HANDLE file, THidAttributes& attributes) {
    TPlug* plug = Answering(file);
    if (!plug) return false;
    if (plug->device->identifyFails) return Fail(ERROR_GEN_FAILURE);
    attributes.VendorID = plug->device->VendorID();
    attributes.ProductID = plug->device->ProductID();
    attributes.VersionNumber = plug->device->VersionNumber();
    return true;
}

bool TStandInBus::GetPreparsed(HANDLE file, TStandInPreparsed& preparsed) {
    TPlug* plug = Answering(file);
    if (!plug) return false;
    // fields and values are filled in step, so index i refers to the same field in both;
    // GetUsageValue relies on this.
    const std::vector<uint8_t> descriptor = plug->device->ReportDescriptor();
    const THidDescriptorResult parsed = ParseReportDescriptor(descriptor);
    if (!parsed.ok) return Fail(ERROR_INVALID_DATA);
    preparsed.caps = THidCaps{};
    TopLevelUsage(descriptor, preparsed.caps);
    preparsed.caps.InputReportByteLength = uint16_t(parsed.lengths.input);
    preparsed.caps.OutputReportByteLength = uint16_t(parsed.lengths.output);
    preparsed.caps.FeatureReportByteLength = uint16_t(parsed.lengths.feature);
    // One-bit fields are buttons to Windows' parser, not values.
    preparsed.fields.clear();
    preparsed.values.clear();
    for (const THidInputField& field : parsed.inputFields) {
        if (field.bitSize == 1) continue;
        preparsed.fields.push_back(field);
        preparsed.values.push_back(ValueCapsOf(field));
    }
    preparsed.caps.NumberInputValueCaps = uint16_t(preparsed.values.size());
    return true;
}

// The value's bits as they stand in the report, not sign-extended, as HidP_GetUsageValue
// hands them out. Windows' reports always begin with the report id byte.
LONG TStandInBus::GetUsageValue(const TStandInPreparsed& preparsed, USHORT usagePage, USHORT linkCollection,
                                USHORT usage, ULONG& value, const uint8_t* report, ULONG length) {
    // The length must equal the input report length exactly, not merely cover the field.
    if (!report || length != preparsed.caps.InputReportByteLength) return HidpStatusInvalidReportLength;
    bool usageFound = false;
    for (size_t i = 0; i < preparsed.fields.size(); ++i) {
        const THidInputField& field = preparsed.fields[i];
        if (field.usagePage != usagePage || field.usage != usage ||
            (linkCollection != 0 && linkCollection != preparsed.values[i].LinkCollection))
            continue;
        // A usage that matches only in another report gives HidpStatusIncompatibleReportId, not
        // HidpStatusUsageNotFound.
        usageFound = true;
        if (field.reportId != report[0]) continue;
        int64_t extracted = 0;
        if (!ExtractInputValue(field, report, length, true, extracted)) return HidpStatusInvalidReportLength;
        // The mask drops sign extension, e.g. an 8-bit field holding -1 returns 255.
        const uint64_t mask = (uint64_t(1) << field.bitSize) - 1;
        value = ULONG(uint64_t(extracted) & mask);
        return HidpStatusSuccess;
    }
    return usageFound ? HidpStatusIncompatibleReportId : HidpStatusUsageNotFound;
}

bool TStandInBus::GetFeature(HANDLE file, uint8_t* buffer, uint32_t length) {
    // Counted before Answering, so refused calls count too.
    ++featureCalls;
    TPlug* plug = Answering(file);
    if (!plug) return false;
    const int32_t moved = plug->device->GetFeature(buffer, int32_t(length));
    // Success only for exactly length bytes; a short transfer gives ERROR_CRC, a negative one
    // ERROR_GEN_FAILURE.
    return moved == int32_t(length) || Fail(moved < 0 ? ERROR_GEN_FAILURE : ERROR_CRC);
}

bool TStandInBus::SetFeature(HANDLE file, const uint8_t* buffer, uint32_t length) {
    ++featureCalls;
    TPlug* plug = Answering(file);
    if (!plug) return false;
    const int32_t moved = plug->device->SetFeature(buffer, int32_t(length));
    // A device that left the bus during the request (a reboot) is gone, as the driver says.
    return moved == int32_t(length) ||
           Fail(moved >= 0 ? ERROR_CRC : plug->device->OnBus() ? ERROR_GEN_FAILURE : ERROR_DEVICE_NOT_CONNECTED);
}

bool TStandInBus::SetNumInputBuffers(HANDLE file, uint32_t count) {
    TPlug* plug = Answering(file);
    if (!plug) return false;
    // The count is stored on the plug, not the handle, so all its handles share it and it outlives
    // a reboot; DeliverInput caps each queue with it.
    if (count < 2 || count > 512) return Fail(ERROR_INVALID_PARAMETER);
    plug->inputBuffers = count;
    return true;
}

bool TStandInBus::GetNumInputBuffers(HANDLE file, uint32_t& count) {
    TPlug* plug = Answering(file);
    if (!plug) return false;
    count = plug->inputBuffers;
    return true;
}

DWORD TStandInBus::Opened(HANDLE file, const std::string& path, DWORD access) {
    for (size_t index = 0; index < plugs_.size(); ++index) {
        if (plugs_[index].path != path) continue;
        // A path that is no plug's gets ERROR_SUCCESS and no record; a plug that has left refuses
        // with ERROR_FILE_NOT_FOUND.
        if (!plugs_[index].present) return ERROR_FILE_NOT_FOUND;
        TOpenFile opened;
        opened.plug = index;
        opened.generation = plugs_[index].generation;
        opened.reads = (access & GENERIC_READ) != 0;
        files_[file] = std::move(opened);
    }
    return ERROR_SUCCESS;
}

void TStandInBus::Closing(HANDLE file) {
    const auto found = files_.find(file);
    if (found == files_.end()) return;
    // A read still pending is counted and dropped without being completed.
    if (found->second.read) ++readsOutstandingAtClose;
    files_.erase(found);
}

void TStandInBus::Complete(TRead& read, LONG status, const std::vector<uint8_t>& report) {
    // Only a success copies, cut to the caller's buffer: a 9-byte report into a 4-byte read moves
    // 4 bytes.
    const size_t moved = status == StatusSuccess ? std::min<size_t>(read.size, report.size()) : 0;
    if (moved > 0) std::memcpy(read.buffer, report.data(), moved);
    read.overlapped->InternalHigh = moved;
    read.overlapped->Internal = ULONG_PTR(ULONG(status));
    if (read.overlapped->hEvent) ::SetEvent(read.overlapped->hEvent);
}

BOOL TStandInBus::ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* overlapped) {
    const auto found = files_.find(file);
    if (found == files_.end()) return Fail(ERROR_INVALID_HANDLE);
    TOpenFile& opened = found->second;
    if (!opened.reads) return Fail(ERROR_ACCESS_DENIED);
    // One outstanding read per handle; a second before completion or cancel is refused.
    if (!overlapped || !buffer || opened.read) return Fail(ERROR_INVALID_PARAMETER);
    TPlug* plug = Answering(file);
    if (!plug) return FALSE;
    const THidDescriptorResult parsed = ParseReportDescriptor(plug->device->ReportDescriptor());
    // The buffer must hold a whole input report, as parsed from the device's descriptor.
    if (!parsed.ok || size < parsed.lengths.input) return Fail(ERROR_INVALID_USER_BUFFER);
    overlapped->Internal = STATUS_PENDING;
    overlapped->InternalHigh = 0;
    if (overlapped->hEvent) ::ResetEvent(overlapped->hEvent);
    TRead started{overlapped, buffer, size};
    // A queued report completes the read at once and returns TRUE; otherwise the read waits for
    // DeliverInput, Leave or CancelIo.
    if (!opened.reports.empty()) {
        Complete(started, StatusSuccess, opened.reports.front());
        opened.reports.pop_front();
        if (read) *read = DWORD(overlapped->InternalHigh);
        return TRUE;
    }
    opened.read = started;
    ::SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL TStandInBus::CancelIo(HANDLE file, OVERLAPPED* overlapped) {
    const auto found = files_.find(file);
    if (found == files_.end()) return Fail(ERROR_INVALID_HANDLE);
    std::optional<TRead>& outstanding = found->second.read;
    // A null OVERLAPPED cancels whatever read is outstanding; a different one gives
    // ERROR_NOT_FOUND.
    if (!outstanding || (overlapped && outstanding->overlapped != overlapped)) return Fail(ERROR_NOT_FOUND);
    Complete(*outstanding, StatusCancelled);
    outstanding.reset();
    return TRUE;
}

// The report as Windows delivers it: report id byte first (0 when the device numbers none),
// as long as the longest input report. Each reading handle has its own buffer, whose oldest
// report is dropped when it is full.
void TStandInBus::DeliverInput(size_t index, const std::vector<uint8_t>& report) {
    TPlug& plug = plugs_[index];
    if (!plug.present) return;
    const THidDescriptorResult parsed = ParseReportDescriptor(plug.device->ReportDescriptor());
    if (!parsed.ok) return;
    std::vector<uint8_t> delivered = report;
    // A device without report ids sending {0x10, 0x20} with input length 4 is delivered as {0,
    // 0x10, 0x20, 0}; resizing never shortens a longer report.
    if (!parsed.usesReportIds) delivered.insert(delivered.begin(), 0);
    delivered.resize(std::max<size_t>(delivered.size(), parsed.lengths.input), 0);
    for (auto& [handle, file] : files_) {
        // Only reading handles of the current generation receive it; handles from before a reboot
        // get nothing.
        if (file.plug != index || !file.reads || file.generation != plug.generation) continue;
        // A waiting read takes the report directly instead of queueing it.
        if (file.read) {
            Complete(*file.read, StatusSuccess, delivered);
            file.read.reset();
            continue;
        }
        file.reports.push_back(delivered);
        while (file.reports.size() > plug.inputBuffers) file.reports.pop_front();
    }
}

} // namespace qzr::test
