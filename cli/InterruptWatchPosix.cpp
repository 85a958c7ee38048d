/*
 * Turns the first SIGINT or SIGTERM into a byte on a non-blocking self-pipe that the poll loop
 * watches, so the callback runs from the loop and not inside the signal handler. The handler's
 * state is global, which is why only one watch may exist at a time. The destructor restores the
 * saved handlers and closes the pipe.
 */
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "cli/InterruptWatch.h"

namespace qzr::cli {

namespace {

int gWakeWrite = -1;
volatile sig_atomic_t gSignals = 0;
struct sigaction gOldInt {}, gOldTerm {};

void OnSignal(int number) {
    gSignals = gSignals + 1;
    // A second signal falls back to the default action and raises itself again, so the program
    // ends as that signal would normally end it.
    if (gSignals > 1) {
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(gWakeWrite, &byte, 1);
}

} // namespace

TInterruptWatch::TInterruptWatch(TPollLoop& loop, std::function<void()> onInterrupt)
    : loop_(loop), onInterrupt_(std::move(onInterrupt)) {
    int fds[2];
    // Without a pipe, waitable_ stays NoWaitable: no handler is installed and the destructor skips
    // everything.
    if (::pipe(fds) != 0) return;
    for (int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    waitable_ = fds[0];
    gWakeWrite = fds[1];
    gSignals = 0;
    loop_.Watch(waitable_, [this] { Arrived(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &gOldInt);
    ::sigaction(SIGTERM, &action, &gOldTerm);
}

TInterruptWatch::~TInterruptWatch() {
    if (waitable_ == NoWaitable) return;
    ::sigaction(SIGINT, &gOldInt, nullptr);
    ::sigaction(SIGTERM, &gOldTerm, nullptr);
    loop_.Unwatch(waitable_);
    ::close(int(waitable_));
    ::close(gWakeWrite);
    gWakeWrite = -1;
}

void TInterruptWatch::Arrived() {
    char bytes[16];
    while (::read(int(waitable_), bytes, sizeof bytes) > 0) {
    }
    if (onInterrupt_) onInterrupt_();
}

} // namespace qzr::cli
