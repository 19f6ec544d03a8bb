#pragma once
// The database as a repository's tasks reach it after a wait. The repository cancels the
// signal when it goes (with the pane's scope) and at sign-out; a task copies the handle at
// its start and every use checks it first, so a task that resumes after that throws
// SyncCancelled and writes nothing.

#include <memory>

#include "budget/data/local/app_database.h"
#include "budget/data/sync/sync_signal.h"

namespace budget {

// Not an aggregate on purpose: GCC 12 destroys an aggregate temporary in a co_await
// expression twice.
struct DatabaseHandle {
    DatabaseHandle(std::shared_ptr<SyncSignal> s, AppDatabase* d) : signal(std::move(s)), db(d) {}

    std::shared_ptr<SyncSignal> signal;
    AppDatabase* db;

    AppDatabase& get() const {
        signal->check();
        return *db;
    }
    AppDatabase* operator->() const { return &get(); }
};

// Held by the repository; its handles end with it.
class DatabaseLife {
public:
    explicit DatabaseLife(AppDatabase& db) : _db(&db) {}
    ~DatabaseLife() { _signal->token.cancel(); }
    DatabaseLife(const DatabaseLife&) = delete;
    DatabaseLife& operator=(const DatabaseLife&) = delete;

    DatabaseHandle handle() const { return DatabaseHandle{_signal, _db}; }
    // Ends the tasks in flight; tasks started later get a fresh signal.
    void cancel() {
        _signal->token.cancel();
        _signal = std::make_shared<SyncSignal>();
    }
    // For work that does not wait (watches).
    AppDatabase& now() const { return *_db; }

private:
    AppDatabase* _db;
    std::shared_ptr<SyncSignal> _signal = std::make_shared<SyncSignal>();
};

}  // namespace budget
