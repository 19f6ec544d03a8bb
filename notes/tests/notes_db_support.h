#pragma once
// Shared pieces of the notes database tests: a pinned time zone with a daylight-saving
// change, an in-memory database, a clock the test moves, row builders and a watch recorder.

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/data/app_database.h"
#include "platform/sql/date_time.h"
#include "platform/sql/statements.h"
#include "testkit/run_task.h"

namespace notestest {

using notes::DateTime;
using platform::sql::Micros;
using testkit::runTask;

// An instant given as UTC calendar fields.
inline Micros utcAt(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    using namespace std::chrono;
    return Micros{date::sys_days{date::year{y} / mo / d}.time_since_epoch()} + hours{h} + minutes{mi} + seconds{s} +
           microseconds{us};
}

// Local time is Berlin's (UTC+01:00 in winter, +02:00 in summer) while it lives.
struct PinnedZone {
    explicit PinnedZone(const char* zone = "Europe/Berlin") { platform::sql::setLocalZone(date::locate_zone(zone)); }
    ~PinnedZone() { platform::sql::setLocalZone(nullptr); }
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;
};

struct TestClock {
    Micros now = utcAt(2025, 3, 14, 8, 30);
    void advance(std::chrono::seconds by) { now += by; }
};

// Records every emission of a watch.
template <class T>
struct Recorder {
    std::vector<T> emissions;
    std::vector<std::exception_ptr> errors;

    auto onValue() {
        return [this](const T& value) { emissions.push_back(value); };
    }
    auto onError() {
        return [this](std::exception_ptr e) { errors.push_back(e); };
    }
    bool waitFor(std::size_t count) {
        return testkit::waitUntil([this, count] { return emissions.size() >= count; });
    }
    const T& last() const { return emissions.back(); }
};

inline notes::NotesCompanion note(const std::string& ulid, Micros updated) {
    return notes::NotesCompanion::insert(ulid, DateTime::local(updated), DateTime::local(updated));
}

inline notes::TaskListsCompanion taskList(const std::string& ulid, Micros updated) {
    return notes::TaskListsCompanion::insert(ulid, "List " + ulid, DateTime::local(updated),
                                             DateTime::local(updated));
}

inline notes::TasksCompanion task(const std::string& ulid, const std::string& listUlid, Micros created) {
    return notes::TasksCompanion::insert(ulid, listUlid, "Task " + ulid, DateTime::local(created),
                                         DateTime::local(created));
}

inline notes::ActivitiesCompanion activity(const std::string& ulid, const std::string& verb, Micros created) {
    notes::ActivitiesCompanion c;
    c.set(&notes::ActivityRow::ulid, ulid)
        .set(&notes::ActivityRow::subjectType, "task")
        .set(&notes::ActivityRow::verb, verb)
        .set(&notes::ActivityRow::createdAt, DateTime::local(created));
    return c;
}

inline notes::FriendsCompanion friendRow(std::int64_t id, const std::string& status, const std::string& name) {
    notes::FriendsCompanion c;
    c.set(&notes::FriendRow::id, id)
        .set(&notes::FriendRow::status, status)
        .set(&notes::FriendRow::direction, "incoming")
        .set(&notes::FriendRow::userUlid, "U" + std::to_string(id))
        .set(&notes::FriendRow::userName, name)
        .set(&notes::FriendRow::username, "user" + std::to_string(id))
        .set(&notes::FriendRow::createdAt, DateTime::local(utcAt(2025, 1, 1)));
    return c;
}

// A read round trip: completions queued before it (watch runs included) have arrived.
inline void roundTrip(notes::AppDatabase& db) {
    runTask(db.executor().read([](SQLite::Database&) { return 0; }));
}

// Runs `sql` with bound values on the database's worker, for arranging stored texts.
inline void exec(notes::AppDatabase& db, std::string sql, std::vector<platform::sql::Value> params = {}) {
    runTask(db.executor().write(
        {"notes", "task_lists", "tasks", "activities", "friends"},
        [](SQLite::Database& c, const std::string& text, const std::vector<platform::sql::Value>& values) {
            SQLite::Statement statement(c, text);
            platform::sql::bindAll(statement, values);
            statement.exec();
        },
        std::move(sql), std::move(params)));
}

// One text column of one row.
inline std::string storedText(notes::AppDatabase& db, std::string sql, std::string ulid) {
    return runTask(db.executor().read(
        [](SQLite::Database& c, const std::string& text, const std::string& key) {
            SQLite::Statement statement(c, text);
            statement.bind(1, key);
            if (!statement.executeStep()) return std::string("<no row>");
            return statement.getColumn(0).isNull() ? std::string("<null>") : statement.getColumn(0).getString();
        },
        std::move(sql), std::move(ulid)));
}

}  // namespace notestest
