/*
 * Posted work runs in first-in, first-out order. Timers are kept in a multimap ordered by due time
 * and move into the queue once due. The system's WaitOnce never sleeps past the nearest timer. The
 * interrupt flag is one process-wide atomic, shared by every loop.
 */
#include "cli/PollLoop.h"

#include <atomic>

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

void TPollLoop::Watch(TWaitable waitable, std::function<void()> onReadable) {
    if (waitable != NoWaitable) watched_[waitable] = std::move(onReadable);
}

void TPollLoop::Unwatch(TWaitable waitable) { watched_.erase(waitable); }

void TPollLoop::RunWatcher(TWaitable waitable) {
    const auto watcher = watched_.find(waitable);   // an earlier callback may have unwatched it
    if (watcher != watched_.end()) {
        // The callback is copied before it is called, so it still exists if the callback unwatches
        // or rewatches its own waitable.
        auto callback = watcher->second;
        callback();
    }
}

int TPollLoop::TimeoutMs(uint32_t maxWaitMs) const {
    if (!queue_.empty() || Interrupted()) return 0;
    int64_t timeout = maxWaitMs;
    if (!timers_.empty()) {
        // The value is rounded up so the wait never ends before the timer is due: a timer 2.3 ms
        // away gives a 3 ms wait, and an overdue timer gives 0 through the max.
        const auto untilTimer = std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first - TClock::now());
        timeout = std::min<int64_t>(timeout, std::max<int64_t>(0, untilTimer.count()));
    }
    return int(timeout);
}

void TPollLoop::MoveDueTimers() {
    const auto now = TClock::now();
    // Timers due at the same instant keep their insertion order in the multimap, and so they keep
    // it in the queue.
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
    WaitOnce(TimeoutMs(maxWaitMs));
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
