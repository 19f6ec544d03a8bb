#pragma once
// Drives the Qt event loop until a coroutine finishes, within a time bound.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>

namespace testkit {

struct TaskTimeout : std::runtime_error {
    TaskTimeout() : std::runtime_error("task did not finish within its bound") {}
};

namespace detail {
template <typename T>
struct TaskBox {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    std::function<void()> onDone;
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<TaskBox<T>> box) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            box->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        box->error = std::current_exception();
    }
    box->done = true;
    if (box->onDone) box->onDone();
}
}  // namespace detail

// Returns the task's result or rethrows its exception; throws TaskTimeout when the
// bound passes first (the coroutine is then left to finish on its own).
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    auto box = std::make_shared<detail::TaskBox<T>>();
    auto running = detail::drive(std::move(task), box);
    if (!box->done) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        box->onDone = [&loop] { loop.quit(); };
        timer.start(bound);
        loop.exec();
        box->onDone = nullptr;
    }
    if (!box->done) throw TaskTimeout();
    if (box->error) std::rethrow_exception(box->error);
    if constexpr (!std::is_void_v<T>) return std::move(*box->value);
}

// Runs the event loop until `condition` holds or the bound passes; answers the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = std::chrono::seconds(10));

// Processes pending events (queued calls, zero-delay timers) without waiting.
void drainEvents();

// Lets the work already submitted to `db` (a platform::sql::Database) end and its callers
// resume, then what those submitted in turn. Work still in flight when a test's database
// goes never answers, and its caller then waits for good. A database that cannot open
// answers with its error, which is as good a mark of the queue's end.
template <class Database>
void settle(Database& db, int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        drainEvents();
        try {
            runTask(db.read([](auto&) {}));
        } catch (const std::exception&) {
        }
    }
}

}  // namespace testkit
