#include "ui/WaitableNotifier.h"

#include <QWinEventNotifier>
#include <windows.h>

namespace qzr {

// The event is a manual-reset one that stays signalled until its owner reads: the notifier
// fires again after every turn of the loop until then, as a readable descriptor does.
TWaitableNotifier::TWaitableNotifier(TWaitable waitable, std::function<void()> ready) {
    auto notifier = std::make_unique<QWinEventNotifier>(reinterpret_cast<HANDLE>(waitable));
    QObject::connect(notifier.get(), &QWinEventNotifier::activated, notifier.get(), [ready = std::move(ready)] { ready(); });
    notifier_ = std::move(notifier);
}

TWaitableNotifier::~TWaitableNotifier() = default;

void TWaitableNotifier::SetEnabled(bool enabled) {
    static_cast<QWinEventNotifier*>(notifier_.get())->setEnabled(enabled);
}

} // namespace qzr
