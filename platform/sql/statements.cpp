/*
 * Builds SQL text from table descriptions and runs it with bound values. An insert, upsert or
 * update validates its record, lists the slots that are set, and hands execute() a cache key, a
 * callback that writes the SQL and one that binds the values. The list of set slots ties these
 * together: key, placeholders and bindings follow its order. Reads go through ReadCursor, which
 * borrows a kept statement or prepares its own, and rows are then mapped by the table. The schema
 * functions at the end run their text directly, and migrate() wraps them in one transaction.
 */
#include "platform/sql/statements.h"

#include <stdexcept>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include "platform/sql/statement_cache.h"

namespace platform::sql {

namespace {

// A slot set to NULL counts as present; an unset one is left out. With slots 0 and 2 set out of
// three the result is {0, 2}. The indexes come out ascending, so records with the same columns set
// give equal vectors, which the cache key and the comparison in insertAll() rely on.
std::vector<std::size_t> presentIndexes(const Companion& record) {
    std::vector<std::size_t> present;
    for (std::size_t i = 0; i < record.slotList().size(); ++i) {
        if (record.slotList()[i]) present.push_back(i);
    }
    return present;
}

// For a table t with columns a, b, c and present {0, 2} this gives INSERT INTO "t" ("a", "c")
// VALUES (?, ?). Values stay out of the text, so one statement serves any record with the same
// slots set.
std::string insertSql(const Table& table, const std::vector<std::size_t>& present) {
    // SQLite does not accept an empty column list, so a record without present slots needs this
    // form.
    if (present.empty()) return "INSERT INTO " + quoteName(table.name()) + " DEFAULT VALUES";
    std::string names, marks;
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (i) {
            names += ", ";
            marks += ", ";
        }
        names += quoteName(table.columns()[present[i]].name);
        marks += "?";
    }
    return "INSERT INTO " + quoteName(table.name()) + " (" + names + ") VALUES (" + marks + ")";
}

void bindPresent(SQLite::Statement& statement, const Companion& record, const std::vector<std::size_t>& present,
                 int first = 1) {
    // SQLite numbers parameters from 1, hence `first`. The order is that of `present`, as in
    // insertSql(), and the dereference holds because `present` lists set slots alone.
    for (std::size_t i = 0; i < present.size(); ++i) {
        bind(statement, first + static_cast<int>(i), *record.slotList()[present[i]]);
    }
}

// Placeholders stand in primary key order, so `key` must be given in that order too. A key of a
// and b gives "a" = ? AND "b" = ?. The count is checked first, since a short key would leave a
// placeholder unbound, which SQLite reads as NULL and which then matches no row.
std::string keyCondition(const Table& table, const std::vector<Value>& key) {
    if (key.size() != table.primaryKey().size()) {
        throw std::invalid_argument("key of " + table.name() + " needs " + std::to_string(table.primaryKey().size()) +
                                    " values");
    }
    std::string condition;
    for (std::size_t i = 0; i < table.primaryKey().size(); ++i) {
        if (i) condition += " AND ";
        condition += quoteName(table.columns()[table.primaryKey()[i]].name) + " = ?";
    }
    return condition;
}

// The key of a statement kept for a table and a set of present columns.
std::string cacheKey(char kind, const Table& table, const std::vector<std::size_t>& present) {
    // The kind letter keeps apart statements that share table and columns but differ in text: 'i'
    // insert, 'u' upsert, 'p' update, 'd' delete.
    std::string key(1, kind);
    key.reserve(1 + table.name().size() + 1 + present.size() * sizeof(std::size_t));
    key += table.name();
    // A table name is an identifier and cannot contain this byte, so it marks where the name ends
    // and the index bytes begin.
    key += '\0';
    // The indexes' bytes: a key is made for every row written, so no number formatting.
    key.append(reinterpret_cast<const char*>(present.data()), present.size() * sizeof(std::size_t));
    return key;
}

// Runs the statement `sql()` with `bindings`, through the worker's kept statements when
// there are some for `db`. Answers the number of rows changed.
int execute(SQLite::Database& db, const std::string& key, const std::function<std::string()>& sql,
            const std::function<void(SQLite::Statement&)>& bindings) {
    if (auto* cache = StatementCache::current()) {
        // A null answer falls through to the one-off statement below, so callers need not know
        // whether a cache is in use.
        if (auto* statement = cache->find(db, key, sql)) {
            bindings(*statement);
            int changed = 0;
            try {
                changed = statement->exec();
            } catch (...) {
                // tryReset() reports no error of its own by throwing, so the caller gets the one
                // from exec(), and the kept statement is ready for its next use.
                statement->tryReset();
                throw;
            }
            // Done with it: a kept statement must not hold the step it finished.
            statement->tryReset();
            return changed;
        }
    }
    // This statement is finalized when it leaves scope, so it needs no reset on either path.
    SQLite::Statement statement(db, sql());
    bindings(statement);
    return statement.exec();
}

}  // namespace

void insert(SQLite::Database& db, const Companion& record) {
    const Table& table = record.table();
    table.validate(record, true);
    const auto present = presentIndexes(record);
    execute(
        db, cacheKey('i', table, present), [&] { return insertSql(table, present); },
        [&](SQLite::Statement& statement) { bindPresent(statement, record, present); });
}

void insertAll(SQLite::Database& db, const std::vector<Companion>& records) {
    // A loop of its own, so that one invalid record stops the list while nothing is written yet.
    // There is no transaction here: if the database fails midway, undoing the earlier rows is up
    // to the caller's transaction.
    for (const auto& record : records) record.table().validate(record, true);
    if (auto* cache = StatementCache::current(); cache && cache->serves(db)) {
        // Consecutive records of one table with the same present columns look the kept
        // statement up once.
        SQLite::Statement* statement = nullptr;
        const Table* table = nullptr;
        std::vector<std::size_t> current;
        for (const auto& record : records) {
            auto present = presentIndexes(record);
            // Tables are compared by address. Records with present columns {0, 1}, {0, 1}, {0},
            // {0, 1} cause three lookups, because a return to an earlier set counts as a change.
            // The pointer is fetched anew at each change and no other lookup happens in between.
            if (!statement || table != &record.table() || present != current) {
                // Both are set before find(), as the key and the SQL callback read them. From here
                // on `current` is the list to use; `present` has been moved from.
                table = &record.table();
                current = std::move(present);
                statement = cache->find(db, cacheKey('i', *table, current), [&] { return insertSql(*table, current); });
            }
            bindPresent(*statement, record, current);
            try {
                statement->exec();
            } catch (...) {
                statement->tryReset();
                throw;
            }
            // SQLite refuses to bind to a statement that has been stepped and not reset, so this
            // must come before the next record's bindings.
            statement->tryReset();
        }
        return;
    }
    // Consecutive records of one table with the same present columns share one statement.
    std::optional<SQLite::Statement> statement;
    const Table* table = nullptr;
    std::vector<std::size_t> current;
    for (const auto& record : records) {
        auto present = presentIndexes(record);
        if (!statement || table != &record.table() || present != current) {
            // Replacing the statement finalizes the previous one. The SQL is built before
            // `present` is moved into `current` below.
            statement.emplace(db, insertSql(record.table(), present));
            table = &record.table();
            current = std::move(present);
        } else {
            // A reset keeps the old bindings, but the present columns are the same, so
            // bindPresent() overwrites every one of them.
            statement->reset();
        }
        bindPresent(*statement, record, current);
        statement->exec();
    }
}

void upsert(SQLite::Database& db, const Companion& record) {
    const Table& table = record.table();
    // Validated as an insert because the row may not exist yet: a record that lacks a required
    // column is refused even when a stored row could supply it.
    table.validate(record, true);
    const auto present = presentIndexes(record);
    const auto sql = [&] {
        // The conflict target is the primary key, in key order. A clash with another unique index
        // is not covered by it and still fails.
        std::string text = insertSql(table, present) + " ON CONFLICT(";
        for (std::size_t i = 0; i < table.primaryKey().size(); ++i) {
            if (i) text += ", ";
            text += quoteName(table.columns()[table.primaryKey()[i]].name);
        }
        text += ")";
        if (present.empty()) {
            text += " DO NOTHING";
        } else {
            text += " DO UPDATE SET ";
            for (std::size_t i = 0; i < present.size(); ++i) {
                if (i) text += ", ";
                const std::string name = quoteName(table.columns()[present[i]].name);
                // `excluded` is the row the insert tried to write, so the update part needs no
                // placeholders and the bindings are those of a plain insert. A record with id and
                // name set gives "id" = excluded."id", "name" = excluded."name".
                text += name + " = excluded." + name;
            }
        }
        return text;
    };
    execute(db, cacheKey('u', table, present), sql,
            [&](SQLite::Statement& statement) { bindPresent(statement, record, present); });
}

int update(SQLite::Database& db, const Companion& record, const std::vector<Value>& key) {
    const Table& table = record.table();
    // Built before the cache is asked, so a key of the wrong size throws even when a kept
    // statement exists or the record turns out to have no present slots.
    const std::string condition = keyCondition(table, key);
    // Absent columns pass here, required or not; a NULL in a NOT NULL column or a text of the
    // wrong length is still refused.
    table.validate(record, false);
    const auto present = presentIndexes(record);
    if (present.empty()) return 0;
    const auto sql = [&] {
        std::string text = "UPDATE " + quoteName(table.name()) + " SET ";
        for (std::size_t i = 0; i < present.size(); ++i) {
            if (i) text += ", ";
            text += quoteName(table.columns()[present[i]].name) + " = ?";
        }
        return text + " WHERE " + condition;
    };
    // The WHERE part is not in the cache key: it follows from the table's primary key, which the
    // table name already stands for.
    return execute(db, cacheKey('p', table, present), sql, [&](SQLite::Statement& statement) {
        bindPresent(statement, record, present);
        for (std::size_t i = 0; i < key.size(); ++i) {
            // Key placeholders come after those of SET. With two present slots, the first key
            // value is parameter 3.
            bind(statement, static_cast<int>(present.size() + i + 1), key[i]);
        }
    });
}

int remove(SQLite::Database& db, const Table& table, const std::vector<Value>& key) {
    const std::string condition = keyCondition(table, key);
    // The text depends on the table alone, so the list of present columns in the key is empty.
    return execute(
        db, cacheKey('d', table, {}), [&] { return "DELETE FROM " + quoteName(table.name()) + " WHERE " + condition; },
        [&](SQLite::Statement& statement) { bindAll(statement, key); });
}

namespace detail {

ReadCursor::ReadCursor(SQLite::Database& db, const std::string& sql, const std::vector<Value>& params) {
    // A non-null _kept means the statement is borrowed from the cache; otherwise the cursor owns
    // it. release() tells the two apart by this pointer.
    if (auto* cache = StatementCache::current()) _kept = cache->findRead(db, sql);
    if (_kept) {
        _statement = _kept->statement;
    } else {
        const int rc =
            sqlite3_prepare_v2(db.getHandle(), sql.c_str(), static_cast<int>(sql.size()) + 1, &_statement, nullptr);
        if (rc != SQLITE_OK) {
            // After a failed prepare the handle is null, and finalizing null does nothing.
            sqlite3_finalize(_statement);
            throw SQLite::Exception(db.getHandle(), rc);
        }
    }
    try {
        for (std::size_t i = 0; i < params.size(); ++i) bindRaw(_statement, static_cast<int>(i + 1), params[i]);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the statement has
        // to be given back here.
        release();
        throw;
    }
}

ReadCursor::~ReadCursor() { release(); }

// Borrowed statements are reset for the next run, owned ones finalized. The pointer is cleared at
// the end, so a second call does nothing.
void ReadCursor::release() noexcept {
    if (!_statement) return;
    if (_kept) {
        // Reset ends the read even when the caller stopped early, so the kept statement
        // holds no lock and no old rows; its error, if any, was reported by step().
        sqlite3_reset(_statement);
        // SQLite keeps bindings across a reset. Without this a later run that binds fewer values
        // would see the old ones instead of NULL.
        sqlite3_clear_bindings(_statement);
    } else {
        sqlite3_finalize(_statement);
    }
    _statement = nullptr;
}

// Any code other than a row or the end, a busy database included, becomes an exception. The
// connection is taken from the statement, so the cursor need not store it.
bool ReadCursor::step() {
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SQLite::Exception(sqlite3_db_handle(_statement), rc);
}

// The count serves to size a vector, so a wrong one costs memory or regrowing but no rows.
std::size_t ReadCursor::rowsHint() const { return _kept ? _kept->lastRows : 0; }

void ReadCursor::noteRows(std::size_t rows) {
    if (_kept) _kept->lastRows = rows;
}

}  // namespace detail

std::vector<Row> queryRows(SQLite::Database& db, const Table& table, const std::string& sql,
                           const std::vector<Value>& params) {
    detail::ReadCursor cursor(db, sql, params);
    std::vector<Row> rows;
    rows.reserve(cursor.rowsHint());
    std::vector<int> indexes;
    while (cursor.step()) {
        // Column positions are looked up on the first row and reused for the rest. A table has at
        // least one column, so an empty vector means they are not known yet. A query without rows
        // does not check its column names.
        if (indexes.empty()) indexes = table.resultIndexes(cursor.handle());
        rows.push_back(table.mapAt(cursor.handle(), indexes));
    }
    // Reached after a full read; when a step or a mapping throws, the previous count stays.
    cursor.noteRows(rows.size());
    return rows;
}

// The text says IF NOT EXISTS: a table already stored under that name is left as it is, even if
// its columns differ.
void createTable(SQLite::Database& db, const Table& table) { db.exec(table.createSql()); }

// An unknown column throws before any SQL runs. On a table that holds rows, SQLite refuses a NOT
// NULL column without a default.
void addColumn(SQLite::Database& db, const Table& table, const std::string& column) {
    db.exec(table.addColumnSql(column));
}

bool hasColumn(SQLite::Database& db, const std::string& table, const std::string& column) {
    SQLite::Statement statement(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    statement.bind(1, table);
    statement.bind(2, column);
    return statement.executeStep();
}

bool addColumnOnce(SQLite::Database& db, const Table& table, const std::string& column) {
    // SQLite has no ADD COLUMN IF NOT EXISTS, hence the look beforehand.
    if (hasColumn(db, table.name(), column)) return false;
    addColumn(db, table, column);
    return true;
}

int userVersion(SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); }

void setUserVersion(SQLite::Database& db, int version) {
    // PRAGMA takes no parameters; the value is an int, formatted here.
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

void migrate(SQLite::Database& db, const Migration& migration) {
    const int stored = userVersion(db);
    if (stored == migration.schemaVersion) return;
    // Refused before the transaction starts. A stored version above schemaVersion takes the same
    // path as an older one, so `upgrade` must itself reject versions it cannot handle.
    if (stored != 0 && !migration.upgrade) {
        throw std::runtime_error("database schema version " + std::to_string(stored) + " is not supported");
    }
    // Rolls back on destruction unless committed, which covers exceptions from the callbacks. They
    // must not begin a transaction themselves, as SQLite does not nest them.
    SQLite::Transaction transaction(db);
    if (stored == 0) {
        if (migration.create) migration.create(db);
    } else {
        // Called once for the whole distance: from stored version 2 to schema version 4 it gets 2
        // and has to apply both steps.
        migration.upgrade(db, stored);
    }
    setUserVersion(db, migration.schemaVersion);
    transaction.commit();
}

}  // namespace platform::sql
