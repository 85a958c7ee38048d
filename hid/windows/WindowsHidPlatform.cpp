#include "hid/windows/WindowsHidPlatform.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dbt.h>

namespace qzr {

namespace {

// The HID interface class when HID.dll cannot tell it.
constexpr GUID FixedHidClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
const wchar_t* const WindowClassName = L"QzrHidDeviceChange";

HANDLE HandleOf(THidHandle handle) { return reinterpret_cast<HANDLE>(handle); }

bool HexAfter(const std::string& lowerPath, const char* key, uint16_t& value) {
    const size_t at = lowerPath.find(key);
    if (at == std::string::npos) return false;
    const std::string digits = lowerPath.substr(at + std::char_traits<char>::length(key), 4);
    if (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(), ::isxdigit)) return false;
    value = static_cast<uint16_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

} // namespace

THidInterface WindowsInterfaceOf(const std::string& devicePath, uint32_t deviceInstance) {
    THidInterface interface;
    interface.instanceKey = std::to_string(deviceInstance);
    interface.devicePath = devicePath;
    std::string lower = devicePath;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    interface.idsKnown = HexAfter(lower, "vid_", interface.vendorID) && HexAfter(lower, "pid_", interface.productID);
    return interface;
}

TWindowsHidPlatform::TWindowsHidPlatform(const windows::THidLibraryNames& names)
    : libraries_(names), interfaceClass_(FixedHidClass) {
    if (!libraries_.Present()) return;
    libraries_.Hid().GetHidGuid(&interfaceClass_);
    CreateNotificationWindow();
}

TWindowsHidPlatform::~TWindowsHidPlatform() {
    if (window_) ::DestroyWindow(window_);
}

void TWindowsHidPlatform::CreateNotificationWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClassName;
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
    if (platform && message == WM_DEVICECHANGE && wParam == DBT_DEVNODES_CHANGED && platform->changeCallback_) {
        auto callback = platform->changeCallback_;
        callback();
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

intptr_t TWindowsHidPlatform::NotificationWindow() const { return reinterpret_cast<intptr_t>(window_); }

void TWindowsHidPlatform::SetChangeCallback(std::function<void()> callback) {
    changeCallback_ = std::move(callback);
}

bool TWindowsHidPlatform::Failed() {
    const DWORD error = ::GetLastError();
    lastError_ = error != 0 ? int(error) : int(ERROR_GEN_FAILURE);
    return false;
}

bool TWindowsHidPlatform::Report(BOOLEAN succeeded) { return succeeded ? true : Failed(); }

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
        if (setupApi.GetDeviceInterfaceDetailA(snapshot, &data, nullptr, 0, &size, nullptr) ||
            ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
            continue;   // no path to open: skipped, and the walk goes on
        std::vector<uint8_t> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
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
    const DWORD access = readWrite ? GENERIC_READ | GENERIC_WRITE : 0;
    HANDLE file = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Failed();
        return InvalidHidHandle;
    }
    return reinterpret_cast<THidHandle>(file);
}

void TWindowsHidPlatform::Close(THidHandle handle) {
    if (handle != InvalidHidHandle) ::CloseHandle(HandleOf(handle));
}

bool TWindowsHidPlatform::GetAttributes(THidHandle handle, THidAttributes& attributes) {
    attributes.Size = sizeof(THidAttributes);
    return Report(libraries_.Hid().GetAttributes(HandleOf(handle), &attributes));
}

bool TWindowsHidPlatform::GetPreparsedData(THidHandle handle, std::vector<uint8_t>& preparsed) {
    void* data = nullptr;
    if (!libraries_.Hid().GetPreparsedData(HandleOf(handle), &data)) return Failed();
    THidCaps caps;
    const LONG status = libraries_.Hid().GetCaps(data, &caps);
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
    if (preparsed.size() != sizeof caps) return false;
    std::copy(preparsed.begin(), preparsed.end(), reinterpret_cast<uint8_t*>(&caps));
    return true;
}

bool TWindowsHidPlatform::GetFeature(THidHandle handle, uint8_t* buffer, int32_t length) {
    return Report(libraries_.Hid().GetFeature(HandleOf(handle), buffer, ULONG(length)));
}

bool TWindowsHidPlatform::SetFeature(THidHandle handle, const uint8_t* buffer, int32_t length) {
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

} // namespace qzr
