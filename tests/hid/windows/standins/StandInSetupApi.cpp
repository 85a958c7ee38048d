// SetupApi.dll as far as the HID platform uses it: a snapshot of the HID interface class,
// walked by index, with the two-call detail query. The sizes the callers declare are checked
// as the real library checks them.
#include <cstddef>
#include <cstring>
#include <memory>
#include <windows.h>
#include <setupapi.h>

#include "tests/hid/windows/standins/StandInHost.h"

namespace {

using qzr::test::IStandInHost;
using qzr::test::TStandInInterface;

// Set by QzrStandIn_SetHost; GetClassDevsA builds no list while it is null.
IStandInHost* gHost = nullptr;

// An HDEVINFO from GetClassDevsA points at one of these; the interfaces are copied once, so
// devices the host adds or drops later show only in a new list.
struct TSnapshot {
    std::vector<TStandInInterface> interfaces;
};

BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

} // namespace

extern "C" {

void QzrStandIn_SetHost(IStandInHost* host) { gHost = host; }

HDEVINFO WINAPI StandIn_SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND, DWORD flags) {
    // Only one form of the call is accepted: a class GUID, no enumerator and exactly present
    // device interfaces; anything else fails with ERROR_INVALID_PARAMETER.
    if (!gHost || !classGuid || enumerator || flags != (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto snapshot = std::make_unique<TSnapshot>();
    // If the host cannot take its snapshot, the unique_ptr frees it and the call fails with the
    // last error the host left.
    if (!gHost->ListInterfaces(snapshot->interfaces)) return INVALID_HANDLE_VALUE;
    // The caller now owns the list and gives it back through StandIn_SetupDiDestroyDeviceInfoList.
    return snapshot.release();
}

BOOL WINAPI StandIn_SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA, const GUID*, DWORD index,
                                                PSP_DEVICE_INTERFACE_DATA data) {
    const auto* snapshot = static_cast<const TSnapshot*>(set);
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    // With 2 interfaces, indexes 0 and 1 succeed and 2 fails with ERROR_NO_MORE_ITEMS, which is
    // how the caller's walk ends.
    if (index >= snapshot->interfaces.size()) return Fail(ERROR_NO_MORE_ITEMS);
    // The index is kept in Reserved so that the detail query can find the same interface again.
    data->Reserved = index;
    data->Flags = SPINT_ACTIVE;
    return TRUE;
}

BOOL WINAPI StandIn_SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                                     PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size,
                                                     PDWORD required, PSP_DEVINFO_DATA node) {
    const auto* snapshot = static_cast<const TSnapshot*>(set);
    if (!data || data->Reserved >= snapshot->interfaces.size()) return Fail(ERROR_INVALID_PARAMETER);
    const TStandInInterface& interface = snapshot->interfaces[data->Reserved];
    // The size is the fixed part up to DevicePath plus the path and its terminator: a path of 20
    // characters needs that offset plus 21.
    const DWORD needed = DWORD(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + interface.devicePath.size() + 1);
    if (required) *required = needed;
    // The first of the two calls passes no buffer: it gets the size and ERROR_INSUFFICIENT_BUFFER,
    // then calls again with a buffer that large.
    if (!detail) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // cbSize must be the size of the fixed structure, not of the whole buffer; the buffer's size
    // is checked separately.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return Fail(ERROR_INVALID_USER_BUFFER);
    if (size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (node && node->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    std::memcpy(detail->DevicePath, interface.devicePath.c_str(), interface.devicePath.size() + 1);
    if (node) node->DevInst = interface.deviceInstance;
    return TRUE;
}

BOOL WINAPI StandIn_SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    delete static_cast<TSnapshot*>(set);
    return TRUE;
}

} // extern "C"
