#include "platform/sql/sync_state.h"

#include <SQLiteCpp/Statement.h>

namespace platform::sql {

void ensureSyncState(SQLite::Database& db, bool hadSchema) {
    if (db.tableExists("sync_state")) return;
    db.exec("CREATE TABLE sync_state (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    if (hadSchema) writeSyncState(db, kSyncStateFromPreferences, std::string("1"));
}

std::optional<std::string> readSyncState(SQLite::Database& db, const std::string& key) {
    SQLite::Statement query(db, "SELECT value FROM sync_state WHERE key = ?");
    query.bind(1, key);
    if (!query.executeStep()) return std::nullopt;
    return query.getColumn(0).getString();
}

void writeSyncState(SQLite::Database& db, const std::string& key, const std::optional<std::string>& value) {
    SQLite::Statement write(db, value ? "INSERT INTO sync_state (key, value) VALUES (?, ?) "
                                        "ON CONFLICT (key) DO UPDATE SET value = excluded.value"
                                      : "DELETE FROM sync_state WHERE key = ?");
    write.bind(1, key);
    if (value) write.bind(2, *value);
    write.exec();
}

void clearSyncState(SQLite::Database& db) { db.exec("DELETE FROM sync_state"); }

bool holdsSyncState(SQLite::Database& db) {
    return db.execAndGet("SELECT EXISTS (SELECT 1 FROM sync_state)").getInt() != 0;
}

}  // namespace platform::sql
