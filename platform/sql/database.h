#pragma once
// One SQLite connection served on a worker thread that this object owns. Callers on the
// UI thread await read/write/transaction; the function runs on the worker and the caller
// resumes on the UI thread with its result or its exception.

#include <chrono>
#include <string>

#include <QtCore/QObject>

#include "platform/sql/table_set.h"

// moc cannot parse the coroutine and concept headers; it needs none of them.
#ifndef Q_MOC_RUN
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>
#endif

namespace platform::sql {

template <class T>
class Watch;

namespace detail {
template <class T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish(std::exception_ptr e) {
        error = e;
        done = true;
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

// Not an aggregate on purpose: GCC 12 destroys an aggregate temporary in a co_await
// expression twice.
template <class T>
struct OutcomeAwaiter {
    explicit OutcomeAwaiter(std::shared_ptr<Outcome<T>> o) : outcome(std::move(o)) {}
    std::shared_ptr<Outcome<T>> outcome;
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { outcome->waiter = h; }
    void await_resume() const noexcept {}
};
}  // namespace detail

class Database : public QObject {
    Q_OBJECT

public:
    // Runs on the worker right after the file opens and before any caller's first
    // statement: the app's schema creation and migration. When it throws, the open fails:
    // the job that opened gets that error, and the next job opens the file again.
    using OpenHook = std::function<void(SQLite::Database&)>;

    // How long a statement waits for a file that another connection holds before it fails
    // with "database is locked".
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

    // `path` is a file (created when missing) or ":memory:". The file opens on the worker
    // when the first statement is submitted. Needs a QCoreApplication.
    explicit Database(std::string path, OpenHook onOpen = {}, QObject* parent = nullptr);
    Database(std::string path, OpenHook onOpen, std::chrono::milliseconds busyTimeout, QObject* parent = nullptr);
    // Runs every statement already submitted, then closes the file and joins the worker.
    // Results of work finished here still reach their callers through the event loop; once
    // the application has ended they cannot, and their callers resume with JobCancelled
    // here. A job submitted after this began never runs: it answers JobCancelled at once.
    ~Database() override;

    const std::string& path() const { return _path; }

    template <class F, class... Args>
    using ResultOf = std::invoke_result_t<F&, SQLite::Database&, Args&...>;

    // `fn(connection, args...)` runs on the worker. Inside a coroutine, pass values through
    // `args` and keep `fn` free of captures: GCC 12 destroys a capturing lambda (or any
    // aggregate) that is built inside a co_await expression twice.

    // Statements that only read. No change is announced.
    template <class F, class... Args>
    QCoro::Task<ResultOf<F, Args...>> read(F fn, Args... args) {
        return run(Mode::Read, TableSet(), std::move(fn), std::move(args)...);
    }
    // Statements that change `tables`, each committed on its own. One change notification
    // follows, also when `fn` throws after a statement had changed something.
    template <class F, class... Args>
    QCoro::Task<ResultOf<F, Args...>> write(TableSet tables, F fn, Args... args) {
        return run(Mode::Write, std::move(tables), std::move(fn), std::move(args)...);
    }
    // `fn` inside one transaction: committed when it returns, rolled back when it throws.
    // One change notification follows the commit; none follows a rollback.
    template <class F, class... Args>
    QCoro::Task<ResultOf<F, Args...>> transaction(TableSet tables, F fn, Args... args) {
        return run(Mode::Transaction, std::move(tables), std::move(fn), std::move(args)...);
    }

Q_SIGNALS:
    // On the UI thread, once per committed write or transaction, before its caller resumes.
    void changed(const platform::sql::TableSet& tables);

private:
    enum class Mode { Read, Write, Transaction };
    using Work = std::function<void(SQLite::Database&)>;
    using Done = std::function<void(std::exception_ptr)>;

    template <class T>
    friend class Watch;

    // Queues `work`; `done` runs on the UI thread with the outcome, in submission order.
    // `arguments` (what `work` was handed) are let go on the worker once `done` is on its
    // way, so freeing a large batch does not hold up its caller.
    void submit(Mode mode, TableSet tables, Work work, Done done, std::shared_ptr<void> arguments = {});

    template <class R>
    static QCoro::Task<R> awaitOutcome(std::shared_ptr<detail::Outcome<R>> outcome) {
        detail::OutcomeAwaiter<R> awaiter(outcome);
        co_await awaiter;
        if (outcome->error) std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<R>) co_return std::move(*outcome->value);
    }

    template <class F, class... Args>
    QCoro::Task<ResultOf<F, Args...>> run(Mode mode, TableSet tables, F fn, Args... args) {
        using R = ResultOf<F, Args...>;
        auto outcome = std::make_shared<detail::Outcome<R>>();
        // std::function needs a copyable target; the function and its arguments may be move-only.
        auto bound = std::make_shared<std::tuple<F, Args...>>(std::move(fn), std::move(args)...);
        submit(
            mode, std::move(tables),
            [outcome, bound](SQLite::Database& db) {
                auto call = [&db](F& f, Args&... a) -> R { return f(db, a...); };
                if constexpr (std::is_void_v<R>) {
                    std::apply(call, *bound);
                } else {
                    outcome->value.emplace(std::apply(call, *bound));
                }
            },
            [outcome](std::exception_ptr error) { outcome->finish(error); }, bound);
        return awaitOutcome<R>(std::move(outcome));
    }

    struct Worker;
    std::string _path;
    std::unique_ptr<Worker> _worker;
};

}  // namespace platform::sql
