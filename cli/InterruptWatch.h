#pragma once
// Ctrl+C and SIGTERM (Ctrl+C and Ctrl+Break on Windows) while a program must not be cut off in
// the middle of something: the first one reaches `onInterrupt` from the event loop, so the work
// can stop at a safe point; a second one ends the program at once. Each system brings its own
// source. One watch at a time.
#include <functional>

#include "cli/PollLoop.h"

namespace qzr::cli {

class TInterruptWatch {
public:
    TInterruptWatch(TPollLoop& loop, std::function<void()> onInterrupt);
    ~TInterruptWatch();   // the system's own handling again
    TInterruptWatch(const TInterruptWatch&) = delete;
    TInterruptWatch& operator=(const TInterruptWatch&) = delete;

private:
    void Arrived();

    TPollLoop& loop_;
    std::function<void()> onInterrupt_;
    TWaitable waitable_ = NoWaitable;
};

} // namespace qzr::cli
