#include <windows.h>

#include <atomic>

#include "cli/InterruptWatch.h"

namespace qzr::cli {

namespace {

HANDLE gEvent = nullptr;
std::atomic<int> gInterrupts{0};

// Runs on a thread of its own that the system starts for the console event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (gInterrupts++ > 0) return FALSE;   // the system's own handling: the program ends
    ::SetEvent(gEvent);
    return TRUE;
}

} // namespace

TInterruptWatch::TInterruptWatch(TPollLoop& loop, std::function<void()> onInterrupt)
    : loop_(loop), onInterrupt_(std::move(onInterrupt)) {
    // Manual reset: the loop's wait and its check of each handle both see it signalled.
    gEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!gEvent) return;
    gInterrupts = 0;
    waitable_ = reinterpret_cast<TWaitable>(gEvent);
    loop_.Watch(waitable_, [this] { Arrived(); });
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TInterruptWatch::~TInterruptWatch() {
    if (waitable_ == NoWaitable) return;
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    loop_.Unwatch(waitable_);
    ::CloseHandle(gEvent);
    gEvent = nullptr;
}

void TInterruptWatch::Arrived() {
    ::ResetEvent(gEvent);
    if (onInterrupt_) onInterrupt_();
}

} // namespace qzr::cli
