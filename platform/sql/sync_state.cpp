/*
 * Stores text values by key in the table sync_state, one row for a key. ensureSyncState() has to
 * run first, because the other functions name the table in their SQL and fail without it. A set of
 * ids is one value, joined with line breaks, and passes through readSyncState() and
 * writeSyncState().
 */
#include "platform/sql/sync_state.h"

#include <algorithm>

#include <SQLiteCpp/Statement.h>

namespace platform::sql {

void ensureSyncState(SQLite::Database& db, bool hadSchema) {
    // The mark below is thus written just when the table is created, and does not come back after
    // being cleared.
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
    // The DELETE has a single placeholder, so a second bind would throw.
    if (value) write.bind(2, *value);
    write.exec();
}

void clearSyncState(SQLite::Database& db) { db.exec("DELETE FROM sync_state"); }

std::set<std::string> readSyncIds(SQLite::Database& db, const std::string& key) {
    std::set<std::string> ids;
    const auto text = readSyncState(db, key);
    if (!text) return ids;
    std::size_t at = 0;
    while (at < text->size()) {
        // The last id has no line break after it, so npos is cut to the text's end. For "a\nbc"
        // the ranges are 0 to 1 and 2 to 4.
        const std::size_t end = std::min(text->find('\n', at), text->size());
        if (end > at) ids.insert(text->substr(at, end - at));
        at = end + 1;
    }
    return ids;
}

void writeSyncIds(SQLite::Database& db, const std::string& key, const std::set<std::string>& ids) {
    std::string text;
    for (const auto& id : ids) {
        if (!text.empty()) text += '\n';
        text += id;
    }
    writeSyncState(db, key, ids.empty() ? std::nullopt : std::optional<std::string>(std::move(text)));
}

bool holdsSyncState(SQLite::Database& db) {
    return db.execAndGet("SELECT EXISTS (SELECT 1 FROM sync_state)").getInt() != 0;
}

}  // namespace platform::sql
