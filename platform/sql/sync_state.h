#pragma once
// What an app's sync keeps about one database file (pull cursors, whose rows it holds),
// kept in that file as text by key, so a new, reset or restored file starts with a full
// pull. The table sits beside the versioned schema: a build that does not know it leaves
// it alone.

#include <optional>
#include <set>
#include <string>

#include <SQLiteCpp/Database.h>

namespace platform::sql {

// Set in a file that had rows before it kept its own sync state: cursors that still live
// in the preferences are taken over from there once.
inline constexpr const char* kSyncStateFromPreferences = "cursor_in_preferences";

// Creates the table when missing; `hadSchema` says the file was in use before, which marks
// it with kSyncStateFromPreferences.
void ensureSyncState(SQLite::Database& db, bool hadSchema);
std::optional<std::string> readSyncState(SQLite::Database& db, const std::string& key);
// None removes the key.
void writeSyncState(SQLite::Database& db, const std::string& key, const std::optional<std::string>& value);
void clearSyncState(SQLite::Database& db);
// The file keeps some sync state (a cursor, an owner, the preferences mark).
bool holdsSyncState(SQLite::Database& db);

// A set of ids kept under `key`, one a line (ids hold no line break); none kept is empty.
std::set<std::string> readSyncIds(SQLite::Database& db, const std::string& key);
// An empty set removes the key.
void writeSyncIds(SQLite::Database& db, const std::string& key, const std::set<std::string>& ids);

}  // namespace platform::sql
