#pragma once
// Tells the event loop's owner when one of the platform's waitables is ready: a descriptor that
// became readable on POSIX systems, an event handle that became signalled on Windows. Each
// system brings its own source.
#include <QObject>
#include <functional>
#include <memory>

#include "hid/HidPlatform.h"

namespace qzr {

class TWaitableNotifier {
public:
    // Calls `ready` from the event loop each time the waitable is ready while enabled.
    TWaitableNotifier(TWaitable waitable, std::function<void()> ready);
    ~TWaitableNotifier();
    TWaitableNotifier(const TWaitableNotifier&) = delete;
    TWaitableNotifier& operator=(const TWaitableNotifier&) = delete;

    void SetEnabled(bool enabled);

private:
    std::unique_ptr<QObject> notifier_;
};

} // namespace qzr
