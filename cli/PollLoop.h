#pragma once
// The command-line programs' event loop: posted work, timers and waitables (descriptors on
// POSIX systems, event handles on Windows), behind the same interfaces the window's event loop
// offers the core. Nothing spins: a wait sleeps in the system's wait (poll(2), or
// MsgWaitForMultipleObjects, which also dispatches the thread's window messages) until
// something is readable, a timer is due or the wait is over. Each system brings its own wait.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "hid/EventPoster.h"
#include "hid/HidPlatform.h"
#include "link/UserServices.h"

namespace qzr::cli {

class TPollLoop : public IEventPoster, public IMessagePump {
public:
    void Post(std::function<void()> work) override;
    void PostDelayed(uint32_t milliseconds, std::function<void()> work) override;
    void WaitAndProcess(uint32_t maxWaitMs) override;

    // Runs `onReadable` whenever `waitable` is readable (signalled) or hung up, until Unwatch.
    void Watch(TWaitable waitable, std::function<void()> onReadable);
    void Unwatch(TWaitable waitable);

    // Runs the loop until `done` holds; false when `timeoutMs` passed first.
    bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);
    // Runs what is pending now, and what that posts, without waiting.
    void RunPending();
    bool HasPending() const { return !queue_.empty(); }

    // Set by a signal handler: every wait ends at once.
    static void Interrupt();
    static bool Interrupted();

private:
    using TClock = std::chrono::steady_clock;
    int TimeoutMs(uint32_t maxWaitMs) const;
    // The system's wait; runs the callbacks of what became readable.
    void WaitOnce(int timeoutMs);
    void RunWatcher(TWaitable waitable);
    void MoveDueTimers();

    std::deque<std::function<void()>> queue_;
    std::multimap<TClock::time_point, std::function<void()>> timers_;
    std::map<TWaitable, std::function<void()>> watched_;
};

} // namespace qzr::cli
