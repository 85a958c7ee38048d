/*
 * Connects the toolkit-free core to Qt's event loop. Work is posted to the application object as
 * queued calls or as precise single-shot timers. Waits run inside processEvents. The busy cursor
 * uses the application's override-cursor stack. The notification watcher turns the platform's
 * notification waitable into event-loop callbacks. These calls rely on the application object that
 * RunProgram builds before anything else.
 */
#include "ui/QtServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace qzr {

void TQtEventPoster::Post(std::function<void()> work) {
    // A queued invocation on the application object: the work runs on a later turn of that
    // thread's loop, never inside Post itself, even when Post is called from that thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void TQtEventPoster::PostDelayed(uint32_t milliseconds, std::function<void()> work) {
    // The application object is the context, so pending work is dropped if it is destroyed.
    // PreciseTimer keeps millisecond accuracy instead of the coarse timer's slack.
    QTimer::singleShot(std::chrono::milliseconds(milliseconds), Qt::PreciseTimer,
                       QCoreApplication::instance(), std::move(work));
}

void TQtMessagePump::WaitAndProcess(uint32_t maxWaitMs) {
    // Zero means no wait: only what is already pending is handled, and the call returns at once.
    if (maxWaitMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The timer's event ends the wait if nothing else arrives first.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(std::chrono::milliseconds(maxWaitMs));
    // WaitForMoreEvents blocks until at least one event arrives, and the timer guarantees one, so
    // a maxWaitMs of 50 returns after about 50 ms at most. The timer dies on return, so it cannot
    // fire later.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TQtBusyCursor::BeginBusy() {
    // Override cursors stack, so each BeginBusy needs exactly one EndBusy, or the wait cursor
    // stays up.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void TQtBusyCursor::EndBusy() {
    QGuiApplication::restoreOverrideCursor();
}

TQtNotificationWatcher::TQtNotificationWatcher(IHidPlatform& platform, QObject* parent)
    : QObject(parent), platform_(platform) {
    const TWaitable waitable = platform_.NotificationFd();
    // Without a notification waitable no notifier is made, and device-node changes are not watched
    // from here.
    if (waitable == NoWaitable) return;
    // The callback captures this. notifier_ is owned by the watcher and destroyed with it, so no
    // call can arrive after the watcher is gone.
    notifier_ = std::make_unique<TWaitableNotifier>(waitable, [this] { platform_.DispatchNotifications(); });
}

} // namespace qzr
