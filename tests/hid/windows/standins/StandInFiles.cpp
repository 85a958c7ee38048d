// The file calls on HID interfaces, as far as the HID platform makes them: opening and closing
// go to the real files the host keeps for its devices, and the host is told of each handle;
// reading a device's input reports, and cancelling a read, are the host's alone, since a HID
// interface delivers reports where a plain file would deliver its bytes.
#include <windows.h>

#include "tests/hid/windows/standins/StandInHost.h"

namespace {

using qzr::test::IStandInHost;

IStandInHost* gHost = nullptr;

BOOL NoHost() {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

} // namespace

extern "C" {

void QzrStandIn_SetHost(IStandInHost* host) { gHost = host; }

HANDLE WINAPI StandIn_CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile) {
    HANDLE file = ::CreateFileA(path, access, share, security, disposition, flags, templateFile);
    if (file == INVALID_HANDLE_VALUE || !gHost) return file;
    const DWORD error = ::GetLastError();
    if (const DWORD refused = gHost->Opened(file, path, access); refused != ERROR_SUCCESS) {
        ::CloseHandle(file);
        ::SetLastError(refused);
        return INVALID_HANDLE_VALUE;
    }
    ::SetLastError(error);
    return file;
}

BOOL WINAPI StandIn_ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    if (!gHost) return NoHost();
    return gHost->ReadFile(file, buffer, size, read, overlapped);
}

BOOL WINAPI StandIn_CancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
    if (!gHost) return NoHost();
    return gHost->CancelIo(file, overlapped);
}

BOOL WINAPI StandIn_CloseHandle(HANDLE file) {
    if (gHost) gHost->Closing(file);
    return ::CloseHandle(file);
}

} // extern "C"
