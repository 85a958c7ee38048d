#pragma once
// An event loop on virtual time: posting, delayed work, the tick counter and the message pump
// in one, so the core's waits (a structure write's second, a reboot, a 15 s timeout) take no
// real time. A wait jumps straight to the next delayed work or to its own end.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "hid/EventPoster.h"
#include "link/UserServices.h"

namespace qzr::test {

class TVirtualLoop : public IEventPoster, public IMessagePump, public ITickCounter {
public:
    uint64_t nowMs = 0;
    int waits = 0;   // WaitAndProcess calls

    void Post(std::function<void()> work) override { queue_.push_back(std::move(work)); }
    void PostDelayed(uint32_t ms, std::function<void()> work) override {
        delayed_.emplace(nowMs + ms, std::move(work));
    }
    uint32_t Milliseconds() override { return uint32_t(nowMs); }

    void WaitAndProcess(uint32_t maxWaitMs) override {
        ++waits;
        if (queue_.empty()) {
            const uint64_t end = nowMs + maxWaitMs;
            const uint64_t next = delayed_.empty() ? end : delayed_.begin()->first;
            nowMs = next < end ? next : end;
        }
        RunDue();
    }
    // Runs what is due now, and what that posts, without letting time pass.
    void RunPending() { RunDue(); }
    // Lets `ms` pass, running delayed work as it falls due.
    void Advance(uint64_t ms) {
        const uint64_t end = nowMs + ms;
        RunDue();
        while (!delayed_.empty() && delayed_.begin()->first <= end) {
            nowMs = delayed_.begin()->first;
            RunDue();
        }
        nowMs = end;
    }

private:
    void RunDue() {
        for (;;) {
            while (!delayed_.empty() && delayed_.begin()->first <= nowMs) {
                queue_.push_back(std::move(delayed_.begin()->second));
                delayed_.erase(delayed_.begin());
            }
            if (queue_.empty()) return;
            auto work = std::move(queue_.front());
            queue_.pop_front();
            work();
        }
    }

    std::deque<std::function<void()>> queue_;
    std::multimap<uint64_t, std::function<void()>> delayed_;
};

} // namespace qzr::test
