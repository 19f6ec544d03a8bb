#include "platform/sql/database.h"

#include "platform/sql/errors.h"
#include "platform/sql/open_check.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <SQLiteCpp/Transaction.h>

#include "platform/sql/job_hook.h"
#include "platform/sql/statement_cache.h"

namespace platform::sql {

namespace {
std::exception_ptr cancelled() { return std::make_exception_ptr(JobCancelled()); }
}  // namespace

namespace detail {
// Hands a job's outcome to its caller once. Outside the unnamed namespace because the
// worker's queued lambdas (of a class with linkage) hold it.
class Answer {
public:
    explicit Answer(std::function<void(std::exception_ptr)> done) : _done(std::move(done)) {}
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    // Dropped unanswered (it was never delivered): the caller must not wait for ever. This
    // can run while Qt holds its event queue's lock, so it is the last resort; the end of
    // the application answers every posted answer before Qt drops its queue.
    ~Answer() { answer(cancelled()); }
    void answer(std::exception_ptr error) {
        if (auto done = std::exchange(_done, nullptr)) done(error);
    }

private:
    std::function<void(std::exception_ptr)> _done;
};
}  // namespace detail

namespace {
using detail::Answer;

// Set as the application starts to go; guarded by `answersMutex`, as is `posted`. A worker
// whose database was never destroyed can still finish a job after that, and must not post
// to an application that is gone.
std::atomic<bool> applicationGone{false};
std::mutex answersMutex;
// Answers on their way to the UI thread, by address.
std::unordered_map<const Answer*, std::weak_ptr<Answer>>& posted() {
    static std::unordered_map<const Answer*, std::weak_ptr<Answer>> all;
    return all;
}

void watchApplicationEnd() {
    static QCoreApplication* watched = nullptr;
    if (watched == QCoreApplication::instance()) return;
    watched = QCoreApplication::instance();
    applicationGone = false;
    // Runs on the UI thread before the application drops its queued events: the callers of
    // answers still queued resume with JobCancelled here, where they may still post.
    qAddPostRoutine([] {
        std::unordered_map<const Answer*, std::weak_ptr<Answer>> left;
        {
            std::lock_guard lock(answersMutex);
            applicationGone = true;
            left.swap(posted());
        }
        for (auto& [address, weak] : left) {
            if (auto answer = weak.lock()) answer->answer(cancelled());
        }
    });
}

}  // namespace

namespace {

// Hooks of tests, by database; `hooked` spares every job the lock when there is none.
std::atomic<bool> hooked{false};
std::mutex hooksMutex;
std::map<const Database*, std::function<void(bool)>>& hooks() {
    static std::map<const Database*, std::function<void(bool)>> all;
    return all;
}

std::function<void(bool)> hookFor(const Database* db) {
    if (!hooked.load()) return {};
    std::lock_guard lock(hooksMutex);
    const auto it = hooks().find(db);
    return it == hooks().end() ? std::function<void(bool)>() : it->second;
}

}  // namespace

void setJobHook(const Database& db, std::function<void(bool writes)> hook) {
    std::lock_guard lock(hooksMutex);
    if (hook) {
        hooks()[&db] = std::move(hook);
        hooked = true;
    } else {
        hooks().erase(&db);
    }
}

struct Database::Worker {
    struct Job {
        Mode mode;
        TableSet tables;
        Work work;
        Done done;
        std::shared_ptr<void> arguments;
    };

    std::string path;
    OpenHook onOpen;
    QPointer<Database> owner;
    const Database* self = nullptr;
    QObject* uiContext = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    // Answers that could not be posted because the application had ended; the database
    // cancels them on its own thread once the worker has stopped.
    std::vector<std::shared_ptr<Answer>> unanswered;
    std::thread thread;

    std::chrono::milliseconds busyTimeout{0};

    // Touched on the worker thread only.
    std::unique_ptr<SQLite::Database> connection;
    // Statements kept for `connection`; they go before it does.
    std::unique_ptr<StatementCache> statements;
    // A file this build must not use (newer or damaged) does not heal: it stays refused.
    std::exception_ptr unusable;

    void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (jobs.empty()) break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            if (const auto before = hookFor(self)) before(job.mode != Mode::Read);
            runJob(std::move(job));
        }
        statements.reset();
        connection.reset();
    }

    // A failed open is not kept: the file may have been held by another process for a
    // moment, or the disk full, so the next job opens (and upgrades) again. An upgrade is
    // one transaction, so a failed one left the file as it was. Only a file this build
    // must not use stays refused.
    SQLite::Database& open() {
        if (connection) return *connection;
        if (unusable) std::rethrow_exception(unusable);
        try {
            // One thread uses the connection, so SQLite's own locking is not needed.
            auto db = std::make_unique<SQLite::Database>(
                path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
            // A file another connection holds is waited for, up to a bound, instead of refused.
            db->setBusyTimeout(static_cast<int>(busyTimeout.count()));
            if (onOpen) onOpen(*db);
            // Outside any transaction: the pragma does nothing inside one.
            db->exec("PRAGMA foreign_keys = ON");
            connection = std::move(db);
            statements = std::make_unique<StatementCache>(*connection);
        } catch (const UnusableDatabase&) {
            unusable = std::current_exception();
            throw;
        }
        return *connection;
    }

    void runJob(Job job) {
        std::exception_ptr error;
        bool announce = false;
        try {
            SQLite::Database& db = open();
            StatementCache::Scope keep(statements.get());
            switch (job.mode) {
            case Mode::Read: job.work(db); break;
            case Mode::Write: {
                const int before = db.getTotalChanges();
                try {
                    job.work(db);
                } catch (...) {
                    // Statements that ran before the failure stay committed.
                    announce = db.getTotalChanges() != before;
                    throw;
                }
                announce = true;
                break;
            }
            case Mode::Transaction: {
                SQLite::Transaction transaction(db);
                job.work(db);
                transaction.commit();
                announce = true;
                break;
            }
            }
        } catch (...) {
            error = std::current_exception();
        }
        // Let the caller's side hold the last references, so results die on the UI thread.
        // The job's own arguments go after the result is posted (when `job` ends).
        job.work = nullptr;
        auto answer = std::make_shared<Answer>(std::move(job.done));
        {
            std::lock_guard lock(answersMutex);
            if (!applicationGone) {
                posted().emplace(answer.get(), answer);
                QMetaObject::invokeMethod(
                    uiContext,
                    [owner = owner, tables = std::move(job.tables), announce, error, answer] {
                        {
                            std::lock_guard lock(answersMutex);
                            posted().erase(answer.get());
                        }
                        if (announce && owner) Q_EMIT owner->changed(tables);
                        answer->answer(error);
                    },
                    Qt::QueuedConnection);
                return;
            }
        }
        // Nothing can reach the UI thread any more: the database answers it as it closes.
        std::lock_guard lock(mutex);
        unanswered.push_back(std::move(answer));
    }
};

Database::Database(std::string path, OpenHook onOpen, QObject* parent)
    : Database(std::move(path), std::move(onOpen), kDefaultBusyTimeout, parent) {}

Database::Database(std::string path, OpenHook onOpen, std::chrono::milliseconds busyTimeout, QObject* parent)
    : QObject(parent), _path(std::move(path)), _worker(std::make_unique<Worker>()) {
    if (!QCoreApplication::instance()) throw std::logic_error("platform::sql::Database needs a QCoreApplication");
    _worker->path = _path;
    _worker->onOpen = std::move(onOpen);
    _worker->busyTimeout = busyTimeout;
    _worker->owner = this;
    _worker->self = this;
    // Results resume their callers through the application object, so work that finishes
    // while this object is being destroyed still reaches its caller.
    _worker->uiContext = QCoreApplication::instance();
    watchApplicationEnd();
    _worker->thread = std::thread([worker = _worker.get()] { worker->loop(); });
}

Database::~Database() {
    if (hooked.load()) setJobHook(*this, {});
    {
        std::lock_guard lock(_worker->mutex);
        _worker->stopping = true;
    }
    _worker->wake.notify_one();
    _worker->thread.join();
    for (auto& answer : std::exchange(_worker->unanswered, {})) answer->answer(cancelled());
}

void Database::submit(Mode mode, TableSet tables, Work work, Done done, std::shared_ptr<void> arguments) {
    {
        std::lock_guard lock(_worker->mutex);
        if (!_worker->stopping) {
            _worker->jobs.push_back({mode, std::move(tables), std::move(work), std::move(done), std::move(arguments)});
            _worker->wake.notify_one();
            return;
        }
    }
    // A job that comes while the database closes (from a task its closing answered) never runs.
    done(cancelled());
}

}  // namespace platform::sql
