#include "platform/async/detach.h"

#include <exception>

#include <QtCore/QLoggingCategory>

namespace platform::async {

namespace {
Q_LOGGING_CATEGORY(lcAsync, "zavrik.async")

QCoro::Task<> guarded(QCoro::Task<> task, std::string what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qCWarning(lcAsync, "%s failed: %s", what.c_str(), e.what());
    } catch (...) {
        qCWarning(lcAsync, "%s failed with an unknown error", what.c_str());
    }
}
}  // namespace

void detach(QCoro::Task<> task, std::string what) {
    // QCoro tasks start eagerly; dropping the handle lets the frame finish on its own.
    auto running = guarded(std::move(task), std::move(what));
    (void)running;
}

}  // namespace platform::async
