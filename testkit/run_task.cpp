#include "testkit/run_task.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

namespace testkit {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    QElapsedTimer clock;
    clock.start();
    // Sleeps until an event comes, at least every few milliseconds, instead of spinning:
    // a spinning wait takes a core from the very work it waits for on a busy machine.
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (clock.elapsed() >= bound.count()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void drainEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace testkit
