#pragma once
// Statements derived from table descriptions. They run on the database worker (inside a
// Database::read/write/transaction function) and bind every value as a parameter.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "platform/sql/statement_cache.h"
#include "platform/sql/table_of.h"

namespace platform::sql {

// Every write validates its record first (inserts and upserts as inserts, updates as
// updates) and throws ValidationError before any SQL runs.

// INSERT of the present slots; absent columns take their defaults.
void insert(SQLite::Database& db, const Companion& record);
// Plain inserts in list order; all records are validated before the first one is written.
void insertAll(SQLite::Database& db, const std::vector<Companion>& records);
// INSERT of the present slots ... ON CONFLICT(key) DO UPDATE SET one assignment per
// present slot, in column order: a stored row keeps the columns the record leaves absent.
void upsert(SQLite::Database& db, const Companion& record);
// UPDATE of the present slots on the row whose primary key is `key` (values in key order).
// A record without present slots runs nothing. Answers the number of rows changed.
int update(SQLite::Database& db, const Companion& record, const std::vector<Value>& key);
// DELETE of the row whose primary key is `key`. Answers the number of rows removed.
int remove(SQLite::Database& db, const Table& table, const std::vector<Value>& key);

namespace detail {
// One run of a read statement: the worker's kept statement for `sql` when there is one
// (reset and unbound again when the cursor closes, whatever happened), else a statement
// of its own. Errors are SQLite::Exception, as SQLiteCpp's.
class ReadCursor {
public:
    ReadCursor(SQLite::Database& db, const std::string& sql, const std::vector<Value>& params);
    ~ReadCursor();
    ReadCursor(const ReadCursor&) = delete;
    ReadCursor& operator=(const ReadCursor&) = delete;

    // The next row; false when there is none.
    bool step();
    sqlite3_stmt* handle() const { return _statement; }
    // How many rows the kept statement's previous run gave (0 when unknown).
    std::size_t rowsHint() const;
    void noteRows(std::size_t rows);

private:
    void release() noexcept;

    sqlite3_stmt* _statement = nullptr;
    StatementCache::Read* _kept = nullptr;
};
}  // namespace detail

// Runs `sql` (a constant text with ? parameters) and maps every result row.
std::vector<Row> queryRows(SQLite::Database& db, const Table& table, const std::string& sql,
                           const std::vector<Value>& params = {});

template <class R>
std::vector<R> query(SQLite::Database& db, const TableOf<R>& table, const std::string& sql,
                     const std::vector<Value>& params = {}) {
    detail::ReadCursor cursor(db, sql, params);
    std::vector<R> rows;
    // A watched query tends to give about as many rows as last time: no regrowing.
    rows.reserve(cursor.rowsHint());
    std::vector<int> indexes;
    while (cursor.step()) {
        if (indexes.empty()) indexes = table.resultIndexes(cursor.handle());
        table.readInto(rows.emplace_back(), cursor.handle(), indexes);
    }
    cursor.noteRows(rows.size());
    return rows;
}

// The first result row, if any.
template <class R>
std::optional<R> queryOne(SQLite::Database& db, const TableOf<R>& table, const std::string& sql,
                          const std::vector<Value>& params = {}) {
    detail::ReadCursor cursor(db, sql, params);
    if (!cursor.step()) return std::nullopt;
    std::optional<R> row(std::in_place);
    table.readInto(*row, cursor.handle(), table.resultIndexes(cursor.handle()));
    return row;
}

// Schema work, for opening and migration functions.
void createTable(SQLite::Database& db, const Table& table);
// ALTER TABLE ... ADD COLUMN with the column's full definition.
void addColumn(SQLite::Database& db, const Table& table, const std::string& column);
bool hasColumn(SQLite::Database& db, const std::string& table, const std::string& column);
// Adds the column unless the stored table already has one of that name; answers whether it did.
bool addColumnOnce(SQLite::Database& db, const Table& table, const std::string& column);

int userVersion(SQLite::Database& db);
void setUserVersion(SQLite::Database& db, int version);

// A schema and how to reach it. A new file (user_version 0) gets `create`; a file of
// another version gets `upgrade(db, storedVersion)`, or is refused when there is none.
struct Migration {
    int schemaVersion = 1;
    std::function<void(SQLite::Database&)> create;
    std::function<void(SQLite::Database&, int from)> upgrade;
};

// Brings the file to `schemaVersion` in one transaction, user_version included, so a
// failing step leaves the file at its old version with its old schema. A file already at
// the version is left alone. Meant as (part of) a Database open hook.
void migrate(SQLite::Database& db, const Migration& migration);

}  // namespace platform::sql
