#include <vector>
#include <windows.h>

#include "cli/PollLoop.h"

namespace qzr::cli {

namespace {

// Window messages go to their windows' procedures here: the HID platform's notification
// window is one of them, so device changes reach the core from inside the wait.
void DispatchWindowMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

} // namespace

void TPollLoop::WaitOnce(int timeoutMs) {
    std::vector<HANDLE> handles;
    for (const auto& [waitable, callback] : watched_) {
        if (handles.size() < MAXIMUM_WAIT_OBJECTS - 1) handles.push_back(reinterpret_cast<HANDLE>(waitable));
    }
    const DWORD woken = ::MsgWaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE,
                                                    DWORD(timeoutMs), QS_ALLINPUT);
    DispatchWindowMessages();
    if (woken == WAIT_TIMEOUT || woken == WAIT_FAILED) return;
    for (HANDLE handle : handles) {
        if (::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) RunWatcher(reinterpret_cast<TWaitable>(handle));
    }
}

} // namespace qzr::cli
