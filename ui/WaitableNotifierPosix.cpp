/*
 * The POSIX side of TWaitableNotifier treats the waitable as a file descriptor and watches it for
 * readability with a QSocketNotifier, held through a plain QObject pointer.
 */
#include "ui/WaitableNotifier.h"

#include <QSocketNotifier>

namespace qzr {

TWaitableNotifier::TWaitableNotifier(TWaitable waitable, std::function<void()> ready) {
    auto notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(waitable), QSocketNotifier::Read);
    // The notifier is the connection context, so the callback goes with it. A readable descriptor
    // keeps activating it until the data is read.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [ready = std::move(ready)] { ready(); });
    notifier_ = std::move(notifier);
}

TWaitableNotifier::~TWaitableNotifier() = default;

void TWaitableNotifier::SetEnabled(bool enabled) {
    static_cast<QSocketNotifier*>(notifier_.get())->setEnabled(enabled);
}

} // namespace qzr
