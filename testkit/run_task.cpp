#include "testkit/run_task.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace testkit {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= bound.count()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void drainEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace testkit
