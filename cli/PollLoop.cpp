#include "cli/PollLoop.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <vector>

namespace qzr::cli {

namespace {
std::atomic<bool> gInterrupted{false};
} // namespace

void TPollLoop::Interrupt() { gInterrupted = true; }
bool TPollLoop::Interrupted() { return gInterrupted; }

void TPollLoop::Post(std::function<void()> work) { queue_.push_back(std::move(work)); }

void TPollLoop::PostDelayed(uint32_t milliseconds, std::function<void()> work) {
    timers_.emplace(TClock::now() + std::chrono::milliseconds(milliseconds), std::move(work));
}

void TPollLoop::Watch(int fd, std::function<void()> onReadable) {
    if (fd >= 0) watched_[fd] = std::move(onReadable);
}

void TPollLoop::Unwatch(int fd) { watched_.erase(fd); }

int TPollLoop::TimeoutMs(uint32_t maxWaitMs) const {
    if (!queue_.empty() || Interrupted()) return 0;
    int64_t timeout = maxWaitMs;
    if (!timers_.empty()) {
        const auto untilTimer = std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first - TClock::now());
        timeout = std::min<int64_t>(timeout, std::max<int64_t>(0, untilTimer.count()));
    }
    return int(timeout);
}

void TPollLoop::PollOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    for (const auto& [fd, callback] : watched_) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;   // timeout, or a signal came
    for (const pollfd& p : fds) {
        if (p.revents == 0) continue;
        const auto watcher = watched_.find(p.fd);   // an earlier callback may have unwatched it
        if (watcher != watched_.end()) {
            auto callback = watcher->second;
            callback();
        }
    }
}

void TPollLoop::MoveDueTimers() {
    const auto now = TClock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
        queue_.push_back(std::move(timers_.begin()->second));
        timers_.erase(timers_.begin());
    }
}

void TPollLoop::RunPending() {
    for (;;) {
        MoveDueTimers();
        if (queue_.empty()) return;
        auto work = std::move(queue_.front());
        queue_.pop_front();
        work();
    }
}

void TPollLoop::WaitAndProcess(uint32_t maxWaitMs) {
    PollOnce(TimeoutMs(maxWaitMs));
    RunPending();
}

bool TPollLoop::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    const auto end = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - TClock::now()).count();
        if (left <= 0 || Interrupted()) return false;
        WaitAndProcess(uint32_t(left));
    }
    return true;
}

} // namespace qzr::cli
