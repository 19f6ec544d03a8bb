#include "platform/sql/statement_cache.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace platform::sql {

namespace {
thread_local StatementCache* currentCache = nullptr;
}

SQLite::Statement* StatementCache::find(SQLite::Database& db, const std::string& key,
                                        const std::function<std::string()>& sql) {
    if (&db != _connection) return nullptr;
    if (auto it = _statements.find(key); it != _statements.end()) {
        // The step it last ran is over, whatever it answered (tryReset repeats a failed
        // step's error instead of clearing it).
        it->second->tryReset();
        return it->second.get();
    }
    if (size() >= capacity) clear();
    auto statement = std::make_unique<SQLite::Statement>(db, sql());
    ++_prepared;
    return _statements.emplace(key, std::move(statement)).first->second.get();
}

StatementCache::Read* StatementCache::findRead(SQLite::Database& db, const std::string& sql) {
    if (&db != _connection) return nullptr;
    if (auto it = _reads.find(sql); it != _reads.end()) {
        // A cursor over it is still open further up this thread's stack: the caller
        // prepares its own instead of disturbing that one.
        if (sqlite3_stmt_busy(it->second.statement)) return nullptr;
        return &it->second;
    }
    if (size() >= capacity) clear();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db.getHandle(), sql.c_str(), static_cast<int>(sql.size()) + 1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw SQLite::Exception(db.getHandle(), rc);
    }
    ++_prepared;
    return &_reads.emplace(sql, Read{statement, 0}).first->second;
}

void StatementCache::clear() {
    _statements.clear();
    // One still stepping belongs to a cursor further up the stack: it goes later.
    std::erase_if(_reads, [](auto& entry) {
        if (sqlite3_stmt_busy(entry.second.statement)) return false;
        sqlite3_finalize(entry.second.statement);
        return true;
    });
}

StatementCache::~StatementCache() {
    for (auto& [sql, read] : _reads) sqlite3_finalize(read.statement);
}

StatementCache* StatementCache::current() { return currentCache; }

StatementCache::Scope::Scope(StatementCache* cache) : _previous(currentCache) { currentCache = cache; }

StatementCache::Scope::~Scope() { currentCache = _previous; }

}  // namespace platform::sql
