#include "platform/sql/statement_cache.h"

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
        it->second->clearBindings();
        return it->second.get();
    }
    if (_statements.size() >= capacity) _statements.clear();
    auto statement = std::make_unique<SQLite::Statement>(db, sql());
    ++_prepared;
    return _statements.emplace(key, std::move(statement)).first->second.get();
}

StatementCache* StatementCache::current() { return currentCache; }

StatementCache::Scope::Scope(StatementCache* cache) : _previous(currentCache) { currentCache = cache; }

StatementCache::Scope::~Scope() { currentCache = _previous; }

}  // namespace platform::sql
