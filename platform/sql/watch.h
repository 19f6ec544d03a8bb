#pragma once
// A live query: runs on the database worker, emits its first result, and runs again and
// emits after every change notification that names one of the tables it reads (also when
// the result is unchanged). Results and errors reach the listeners on the UI thread.
// Destroying the watch (or stop()) ends it; a run still in flight is then dropped.
//
//   Watch<std::vector<AccountRow>> accountsWatch(db, {"accounts"},
//       [](SQLite::Database& c) { return query(c, accounts, "SELECT * FROM \"accounts\""); },
//       [this](const std::vector<AccountRow>& rows) { model.reset(rows); },
//       [](std::exception_ptr error) { ... });

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include "platform/sql/database.h"
#include "platform/sql/errors.h"

namespace platform::sql {

Q_DECLARE_LOGGING_CATEGORY(lcSqlWatch)

template <class T>
class Watch {
public:
    using Query = std::function<T(SQLite::Database&)>;
    using Listener = std::function<void(const T&)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;

    Watch() = default;
    // Without `onError`, a failed run is logged.
    Watch(Database& db, TableSet tables, Query query, Listener onResult, ErrorListener onError = {})
        : _state(std::make_shared<State>()) {
        _state->db = &db;
        _state->tables = std::move(tables);
        _state->query = std::make_shared<const Query>(std::move(query));
        _state->onResult = std::move(onResult);
        _state->onError = std::move(onError);
        std::weak_ptr<State> weak = _state;
        _state->connection = QObject::connect(&db, &Database::changed, [weak](const TableSet& changed) {
            auto state = weak.lock();
            if (!state || !state->alive) return;
            if (state->tables.intersects(changed)) start(state);
        });
        start(_state);
    }

    Watch(Watch&& other) noexcept : _state(std::move(other._state)) {}
    Watch& operator=(Watch&& other) noexcept {
        if (this != &other) {
            stop();
            _state = std::move(other._state);
        }
        return *this;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() { stop(); }

    void stop() {
        if (!_state) return;
        _state->alive = false;
        QObject::disconnect(_state->connection);
        _state.reset();
    }
    bool active() const { return _state && _state->alive; }

private:
    struct State {
        QPointer<Database> db;
        TableSet tables;
        std::shared_ptr<const Query> query;
        Listener onResult;
        ErrorListener onError;
        QMetaObject::Connection connection;
        bool alive = true;
        bool running = false;
    };

    static void start(const std::shared_ptr<State>& state) {
        if (!state->alive || !state->db) return;
        // Work runs in submission order and completions arrive in that order, so a change
        // announced while a run is in flight was committed before that run read: its result
        // is already current, and the changes coalesce into it.
        if (state->running) return;
        state->running = true;
        auto result = std::make_shared<std::optional<T>>();
        state->db->submit(
            Database::Mode::Read, {},
            [result, query = state->query](SQLite::Database& db) { result->emplace((*query)(db)); },
            [state, result](std::exception_ptr error) {
                state->running = false;
                if (!state->alive) return;
                if (error) {
                    // Nobody waits for a live query: one that could not answer just ends.
                    try {
                        std::rethrow_exception(error);
                    } catch (const JobCancelled&) {
                        return;
                    } catch (...) {
                    }
                    if (state->onError) {
                        state->onError(error);
                    } else {
                        try {
                            std::rethrow_exception(error);
                        } catch (const std::exception& e) {
                            qCWarning(lcSqlWatch, "watched query failed: %s", e.what());
                        } catch (...) {
                            qCWarning(lcSqlWatch, "watched query failed");
                        }
                    }
                } else {
                    state->onResult(**result);
                }
            });
    }

    std::shared_ptr<State> _state;
};

}  // namespace platform::sql
