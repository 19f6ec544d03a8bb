#pragma once
// Prepared statements kept for the connection a database worker serves, so writes of the
// same table and column set prepare once. The worker makes its cache current while it
// runs a job; a connection without a current cache prepares every statement anew.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

struct sqlite3_stmt;

namespace platform::sql {

class StatementCache {
public:
    // More than this many kept statements and the cache starts afresh.
    static constexpr std::size_t capacity = 128;

    explicit StatementCache(SQLite::Database& connection) : _connection(&connection) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement kept under `key` on `db`, prepared from `sql()` the first time, and
    // reset. Its last values stay bound: every write binds all of its parameters anew, and
    // clearing them first was a twentieth of a large pull's writes. Null when `db` is not
    // this cache's connection.
    SQLite::Statement* find(SQLite::Database& db, const std::string& key, const std::function<std::string()>& sql);

    bool serves(const SQLite::Database& db) const { return &db == _connection; }

    // A kept read statement: reset, without bindings, and how many rows its last run gave.
    struct Read {
        sqlite3_stmt* statement = nullptr;
        std::size_t lastRows = 0;
    };
    // The read statement kept for `sql` on `db`, prepared the first time (SQLite::Exception
    // when it does not prepare). Null when `db` is not this cache's connection or the kept
    // one is still stepping for an outer caller.
    Read* findRead(SQLite::Database& db, const std::string& sql);

    std::size_t size() const { return _statements.size() + _reads.size(); }
    // Statements prepared since the cache was made.
    std::size_t prepared() const { return _prepared; }
    void clear();
    ~StatementCache();

    // The cache of the job running on this thread, if any.
    static StatementCache* current();

    // Makes `cache` current on this thread while it lives.
    class Scope {
    public:
        explicit Scope(StatementCache* cache);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        StatementCache* _previous;
    };

private:
    SQLite::Database* _connection;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> _statements;
    std::unordered_map<std::string, Read> _reads;
    std::size_t _prepared = 0;
};

}  // namespace platform::sql
