/*
 * Implements the HID platform on Windows through libraries bound at run time. Enumeration walks
 * SetupApi's snapshot of present HID interfaces and reads vendor and product ids from each device
 * path. Opens go through CreateFileA, and attribute, feature and buffer calls go to HID.dll, with
 * failures recorded in lastError_. Device changes arrive as WM_DEVICECHANGE on a hidden window
 * whose user data points back at the platform, which then calls the stored callback. Each input
 * reader keeps an overlapped read outstanding, with its event as the waitable: ReadInput collects
 * and restarts the read, and CloseInput cancels it and waits for it before releasing anything.
 */
#include "hid/windows/WindowsHidPlatform.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dbt.h>

#include "hid/HidValueLayout.h"

namespace qzr {

namespace {

// The HID interface class when HID.dll cannot tell it.
constexpr GUID FixedHidClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
const wchar_t* const WindowClassName = L"QzrHidDeviceChange";
// ERROR_NO_SUCH_DEVICE, which mingw-w64's headers lack.
constexpr DWORD ErrorNoSuchDevice = 433;

// A THidHandle holds the HANDLE value itself; Open and OpenInput make one by the reverse cast.
HANDLE HandleOf(THidHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Reads exactly four hex digits after the first occurrence of key. For example, "vid_04d2&" gives
// 0x04D2, while "vid_4d2&" fails because '&' is not a hex digit. The caller lowercases the path so
// the key matches whatever case the path used.
bool HexAfter(const std::string& lowerPath, const char* key, uint16_t& value) {
    const size_t at = lowerPath.find(key);
    if (at == std::string::npos) return false;
    // substr stops at the string's end, so a key too near the end yields fewer than four digits
    // and the size check rejects it.
    const std::string digits = lowerPath.substr(at + std::char_traits<char>::length(key), 4);
    if (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(), ::isxdigit)) return false;
    value = static_cast<uint16_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

} // namespace

// The instance key is the device node's instance number in decimal. The ids count as known only
// when both vid_ and pid_ parse; pid_ is not searched once vid_ fails.
THidInterface WindowsInterfaceOf(const std::string& devicePath, uint32_t deviceInstance) {
    THidInterface interface;
    interface.instanceKey = std::to_string(deviceInstance);
    interface.devicePath = devicePath;
    std::string lower = devicePath;
    // Only the lowered copy is searched; devicePath keeps its original case for opening.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    interface.idsKnown = HexAfter(lower, "vid_", interface.vendorID) && HexAfter(lower, "pid_", interface.productID);
    return interface;
}

// interfaceClass_ starts at the fixed class so it has a value when the libraries are absent. When
// they are present, HID.dll's answer replaces it and the notification window is created; otherwise
// there is no window and so no change notifications.
TWindowsHidPlatform::TWindowsHidPlatform(const windows::THidLibraryNames& names)
    : libraries_(names), interfaceClass_(FixedHidClass) {
    if (!libraries_.Present()) return;
    libraries_.Hid().GetHidGuid(&interfaceClass_);
    CreateNotificationWindow();
}

// One reader per OpenInput, keyed in inputs_ by its file handle's value. reading is true while the
// overlapped read may still write into report. Once gone is set, every later ReadInput returns -1.
struct TWindowsHidPlatform::TInput {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    void* preparsed = nullptr;
    OVERLAPPED overlapped{};
    std::vector<uint8_t> report;   // as ReadFile delivers it: report id byte first, 0 if unnumbered
    THidValueLayout layout;
    bool reading = false;          // a read was started and its result not taken yet
    bool gone = false;
};

TWindowsHidPlatform::~TWindowsHidPlatform() {
    while (!inputs_.empty()) CloseInput(inputs_.begin()->first);
    if (window_) ::DestroyWindow(window_);
}

void TWindowsHidPlatform::CreateNotificationWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClassName;
    // ERROR_CLASS_ALREADY_EXISTS is accepted, so a second platform in the same process reuses the
    // registered class. On any failure, notificationError_ holds the reason and window_ stays
    // null.
    if (!::RegisterClassW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        notificationError_ = "cannot register the notification window class (Windows error " +
                             std::to_string(::GetLastError()) + ")";
        return;
    }
    window_ = ::CreateWindowExW(0, WindowClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    if (!window_) {
        notificationError_ = "cannot create the notification window (Windows error " +
                             std::to_string(::GetLastError()) + ")";
        return;
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LRESULT CALLBACK TWindowsHidPlatform::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* platform = reinterpret_cast<TWindowsHidPlatform*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only DBT_DEVNODES_CHANGED calls back; every message, this one included, still goes on to
    // DefWindowProcW.
    if (platform && message == WM_DEVICECHANGE && wParam == DBT_DEVNODES_CHANGED && platform->changeCallback_) {
        // A copy is called so that a callback which replaces changeCallback_ through
        // SetChangeCallback does not destroy the function while it runs.
        auto callback = platform->changeCallback_;
        callback();
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

intptr_t TWindowsHidPlatform::NotificationWindow() const { return reinterpret_cast<intptr_t>(window_); }

void TWindowsHidPlatform::SetChangeCallback(std::function<void()> callback) {
    changeCallback_ = std::move(callback);
}

// Always returns false so callers can return it directly. GetLastError's 0 is replaced by
// ERROR_GEN_FAILURE, so a failure recorded here is never 0.
bool TWindowsHidPlatform::Failed() {
    const DWORD error = ::GetLastError();
    lastError_ = error != 0 ? int(error) : int(ERROR_GEN_FAILURE);
    return false;
}

bool TWindowsHidPlatform::Report(BOOLEAN succeeded) { return succeeded ? true : Failed(); }

// The output is cleared first, so a false result leaves it empty. It returns true once the
// snapshot exists, even when some interfaces are skipped. The loop ends when EnumDeviceInterfaces
// fails past the last index.
bool TWindowsHidPlatform::EnumerateInterfaces(std::vector<THidInterface>& interfaces) {
    interfaces.clear();
    if (!ServicesPresent()) return false;
    const windows::TSetupApi& setupApi = libraries_.SetupApi();
    HDEVINFO snapshot = setupApi.GetClassDevsA(&interfaceClass_, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (snapshot == INVALID_HANDLE_VALUE) return Failed();
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!setupApi.EnumDeviceInterfaces(snapshot, nullptr, &interfaceClass_, index, &data)) break;
        DWORD size = 0;
        // The first detail call only asks for the size. It must fail with
        // ERROR_INSUFFICIENT_BUFFER and report at least the fixed structure's size; any other
        // outcome skips the interface.
        if (setupApi.GetDeviceInterfaceDetailA(snapshot, &data, nullptr, 0, &size, nullptr) ||
            ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
            continue;   // no path to open: skipped, and the walk goes on
        std::vector<uint8_t> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        // SetupApi expects cbSize to be the fixed structure's size, not the buffer's size.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        SP_DEVINFO_DATA node{};
        node.cbSize = sizeof node;
        if (!setupApi.GetDeviceInterfaceDetailA(snapshot, &data, detail, size, nullptr, &node)) continue;
        buffer.back() = 0;   // the path ends inside the buffer whatever the library wrote
        interfaces.push_back(WindowsInterfaceOf(detail->DevicePath, node.DevInst));
    }
    setupApi.DestroyDeviceInfoList(snapshot);
    return true;
}

THidHandle TWindowsHidPlatform::Open(const std::string& path, bool readWrite) {
    // When readWrite is false, access 0 asks for neither reading nor writing; both share modes let
    // other holders keep the device open.
    const DWORD access = readWrite ? GENERIC_READ | GENERIC_WRITE : 0;
    HANDLE file = libraries_.Files().CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Failed();
        return InvalidHidHandle;
    }
    return reinterpret_cast<THidHandle>(file);
}

void TWindowsHidPlatform::Close(THidHandle handle) {
    if (handle != InvalidHidHandle) libraries_.Files().CloseHandle(HandleOf(handle));
}

bool TWindowsHidPlatform::GetAttributes(THidHandle handle, THidAttributes& attributes) {
    // HID.dll needs Size set before it fills the record.
    attributes.Size = sizeof(THidAttributes);
    return Report(libraries_.Hid().GetAttributes(HandleOf(handle), &attributes));
}

// Does not keep the driver's preparsed data. It fetches that data, reads the capabilities from it,
// frees it, and returns the raw bytes of THidCaps, so a successful result is always
// sizeof(THidCaps) bytes long. GetCaps copies those bytes back.
bool TWindowsHidPlatform::GetPreparsedData(THidHandle handle, std::vector<uint8_t>& preparsed) {
    void* data = nullptr;
    if (!libraries_.Hid().GetPreparsedData(HandleOf(handle), &data)) return Failed();
    THidCaps caps;
    const LONG status = libraries_.Hid().GetCaps(data, &caps);
    // Freed before the status check, so both paths release it.
    libraries_.Hid().FreePreparsedData(data);
    if (status != windows::HidpStatusSuccess) {
        lastError_ = ERROR_INVALID_DATA;
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(&caps);
    preparsed.assign(bytes, bytes + sizeof caps);
    return true;
}

bool TWindowsHidPlatform::GetCaps(const std::vector<uint8_t>& preparsed, THidCaps& caps) {
    // A vector of any other size is rejected, and lastError_ is left unchanged.
    if (preparsed.size() != sizeof caps) return false;
    std::copy(preparsed.begin(), preparsed.end(), reinterpret_cast<uint8_t*>(&caps));
    return true;
}

bool TWindowsHidPlatform::GetFeature(THidHandle handle, uint8_t* buffer, int32_t length) {
    return Report(libraries_.Hid().GetFeature(HandleOf(handle), buffer, ULONG(length)));
}

bool TWindowsHidPlatform::SetFeature(THidHandle handle, const uint8_t* buffer, int32_t length) {
    // HID.dll's SetFeature takes a non-const pointer; the buffer is passed through as it is.
    return Report(libraries_.Hid().SetFeature(HandleOf(handle), const_cast<uint8_t*>(buffer), ULONG(length)));
}

bool TWindowsHidPlatform::IsGoneError(int error) const {
    return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_DEV_NOT_EXIST;
}

bool TWindowsHidPlatform::SetNumInputBuffers(THidHandle handle, uint32_t count) {
    return Report(libraries_.Hid().SetNumInputBuffers(HandleOf(handle), count));
}

bool TWindowsHidPlatform::GetNumInputBuffers(THidHandle handle, uint32_t& count) {
    ULONG value = 0;
    if (!libraries_.Hid().GetNumInputBuffers(HandleOf(handle), &value)) return Failed();
    count = value;
    return true;
}

// Probes the handle with GetAttributes. Only the three device-gone errors make it false, so any
// other failure still counts as current. lastError_ is not touched.
bool TWindowsHidPlatform::HandleIsCurrent(THidHandle handle) {
    THidAttributes attributes;
    attributes.Size = sizeof attributes;
    if (libraries_.Hid().GetAttributes(HandleOf(handle), &attributes)) return true;
    const DWORD error = ::GetLastError();
    return error != ERROR_DEVICE_NOT_CONNECTED && error != ErrorNoSuchDevice && error != ERROR_DEV_NOT_EXIST;
}

THidHandle TWindowsHidPlatform::OpenInput(const std::string& path, std::vector<uint8_t>& descriptor) {
    // The file is opened with FILE_FLAG_OVERLAPPED so a read can stay outstanding while the loop
    // waits on the event. The event is manual-reset and starts unsignalled.
    if (!ServicesPresent()) return InvalidHidHandle;
    auto input = std::make_unique<TInput>();
    input->file = libraries_.Files().CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (input->file == INVALID_HANDLE_VALUE) {
        Failed();
        return InvalidHidHandle;
    }
    input->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The layout is taken only once the event exists. On failure lastError_ holds what
    // TakeValueLayout recorded, and Discard frees whatever was already acquired.
    if (!input->event || !TakeValueLayout(*input)) {
        if (!input->event) Failed();
        Discard(*input);
        return InvalidHidHandle;
    }
    descriptor = input->layout.Descriptor();
    // The first read is started before the key is handed out, so the event can fire for the very
    // first report.
    StartRead(*input);
    const THidHandle key = reinterpret_cast<THidHandle>(input->file);
    inputs_[key] = std::move(input);
    return key;
}

// The input values as the driver's parser found them; the preparsed data stays with the input
// handle, since every report is decoded through it.
bool TWindowsHidPlatform::TakeValueLayout(TInput& input) {
    const windows::THidApi& hid = libraries_.Hid();
    if (!hid.GetPreparsedData(input.file, &input.preparsed)) {
        input.preparsed = nullptr;
        return Failed();
    }
    THidCaps caps;
    // Preset so that each plain false return below reports ERROR_INVALID_DATA; these failures
    // leave no system error for Failed to read.
    lastError_ = ERROR_INVALID_DATA;
    if (hid.GetCaps(input.preparsed, &caps) != windows::HidpStatusSuccess || caps.InputReportByteLength == 0 ||
        caps.NumberInputValueCaps == 0)
        return false;
    std::vector<windows::THidpValueCaps> found(caps.NumberInputValueCaps);
    // GetValueCaps may lower count below the number requested, so the loop below stops at count.
    USHORT count = caps.NumberInputValueCaps;
    if (hid.GetValueCaps(windows::HidpInput, found.data(), &count, input.preparsed) != windows::HidpStatusSuccess)
        return false;
    std::vector<THidValueCaps> values;
    for (const windows::THidpValueCaps& item : found) {
        if (values.size() == count) break;
        THidValueCaps value;
        value.usagePage = item.UsagePage;
        value.usageMin = item.UsageMin;
        // A single-usage item gets usageMax equal to usageMin; for example, Usage 0x30 becomes the
        // range 0x30 to 0x30.
        value.usageMax = item.IsRange ? item.UsageMax : item.UsageMin;
        value.linkCollection = item.LinkCollection;
        value.reportId = item.ReportID;
        value.bitSize = item.BitSize;
        value.reportCount = item.ReportCount;
        value.logicalMin = item.LogicalMin;
        value.logicalMax = item.LogicalMax;
        value.isRange = item.IsRange;
        value.hasNull = item.HasNull;
        value.isAbsolute = item.IsAbsolute;
        values.push_back(value);
    }
    input.layout = THidValueLayout(values, caps.UsagePage, caps.Usage);
    // Sized to InputReportByteLength, which counts the report id byte.
    input.report.assign(caps.InputReportByteLength, 0);
    // Succeeds only when the layout has values to decode.
    return !input.layout.Empty();
}

// A read that cannot even start means the device has gone: the event is set, so the waiting
// loop comes and learns it from ReadInput.
void TWindowsHidPlatform::StartRead(TInput& input) {
    // Reset for every read, with the event attached again, because the OVERLAPPED record is
    // reused.
    input.overlapped = OVERLAPPED{};
    input.overlapped.hEvent = input.event;
    if (libraries_.Files().ReadFile(input.file, input.report.data(), DWORD(input.report.size()), nullptr,
                                    &input.overlapped) ||
        ::GetLastError() == ERROR_IO_PENDING) {
        // Whether the read finished at once or is pending, the event gets signalled on completion,
        // and ReadInput collects the length through GetOverlappedResult.
        input.reading = true;
        return;
    }
    Failed();
    input.reading = false;
    input.gone = true;
    ::SetEvent(input.event);
}

std::vector<uint8_t> TWindowsHidPlatform::TakeReport(TInput& input, DWORD length) {
    // A zero-length read yields no report.
    if (length == 0 || input.report.empty()) return {};
    auto* bytes = reinterpret_cast<PCHAR>(input.report.data());
    const auto size = ULONG(input.report.size());
    // The first byte is the report id. Each laid-out value is decoded by HidP_GetUsageValue
    // against the kept preparsed data over the whole buffer, and a value that fails to decode
    // reports false to Translate.
    return input.layout.Translate(input.report[0], [&](const TLaidOutValue& value, uint32_t& bits) {
        ULONG decoded = 0;
        if (libraries_.Hid().GetUsageValue(windows::HidpInput, value.usagePage, value.linkCollection, value.usage,
                                           &decoded, input.preparsed, bytes, size) != windows::HidpStatusSuccess)
            return false;
        bits = decoded;
        return true;
    });
}

TWaitable TWindowsHidPlatform::InputFd(THidHandle input) const {
    const auto found = inputs_.find(input);
    // The input's event is its waitable; an unknown key gets NoWaitable.
    return found != inputs_.end() ? reinterpret_cast<TWaitable>(found->second->event) : NoWaitable;
}

// Reports the layout has no values for are passed over; so many in a row end this call, and
// the still signalled event brings the loop back for the rest.
int32_t TWindowsHidPlatform::ReadInput(THidHandle handle, uint8_t* buffer, int32_t size) {
    constexpr int MaxPassedOver = 64;
    const auto found = inputs_.find(handle);
    if (found == inputs_.end() || buffer == nullptr || size <= 0) return -1;
    TInput& input = *found->second;
    for (int passedOver = 0; passedOver < MaxPassedOver; ++passedOver) {
        if (input.gone) return -1;
        DWORD length = 0;
        // bWait is FALSE, so the call never blocks. ERROR_IO_INCOMPLETE means the read is still
        // running: 0 is returned and reading stays true. Any other failure marks the input gone.
        if (!::GetOverlappedResult(input.file, &input.overlapped, &length, FALSE)) {
            if (::GetLastError() == ERROR_IO_INCOMPLETE) return 0;
            Failed();
            input.reading = false;
            input.gone = true;
            return -1;
        }
        input.reading = false;
        // The report is decoded before StartRead, because the new read writes into the same
        // buffer.
        const std::vector<uint8_t> report = TakeReport(input, length);
        StartRead(input);
        // The read just started may already be complete, so the next pass checks it at once.
        if (report.empty()) continue;
        // The report is cut to the caller's size, and the copied length is returned.
        const size_t copied = std::min(report.size(), size_t(size));
        std::memcpy(buffer, report.data(), copied);
        return int32_t(copied);
    }
    return 0;
}

// The read still outstanding writes into the input's buffer until it has ended: it is
// cancelled and waited for before anything is released.
void TWindowsHidPlatform::CloseInput(THidHandle handle) {
    const auto found = inputs_.find(handle);
    if (found == inputs_.end()) return;
    TInput& input = *found->second;
    // Only a read still in flight is cancelled; a gone input has none.
    if (input.reading) {
        libraries_.Files().CancelIoEx(input.file, &input.overlapped);
        DWORD length = 0;
        ::GetOverlappedResult(input.file, &input.overlapped, &length, TRUE);
        input.reading = false;
    }
    Discard(input);
    inputs_.erase(found);
}

// Releases each resource that is present and then resets the fields, so a second call does
// nothing. OpenInput also uses it for a half-built input.
void TWindowsHidPlatform::Discard(TInput& input) {
    if (input.preparsed) libraries_.Hid().FreePreparsedData(input.preparsed);
    if (input.file != INVALID_HANDLE_VALUE) libraries_.Files().CloseHandle(input.file);
    // The event came from CreateEventW directly, so it is closed directly rather than through the
    // bound file calls.
    if (input.event) ::CloseHandle(input.event);
    input = TInput{};
}

} // namespace qzr
