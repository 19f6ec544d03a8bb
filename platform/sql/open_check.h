#pragma once
// A database file this build must not use: one written by a newer version (its schema is
// unknown here) or one SQLite cannot read. The open fails, the file stays as it is, and
// the log says once which file and why.

#include <functional>
#include <stdexcept>
#include <string>

#include <SQLiteCpp/Database.h>

namespace platform::sql {

class UnusableDatabase : public std::runtime_error {
public:
    enum class Reason { newerVersion, damaged };

    UnusableDatabase(Reason reason, const std::string& file, const std::string& detail = {});
    Reason reason() const noexcept { return _reason; }
    // The file's path, as it was opened.
    const std::string& file() const noexcept { return _file; }

private:
    Reason _reason;
    std::string _file;
};

// "made by a newer version" or "damaged".
const char* describe(UnusableDatabase::Reason reason);

// Runs `open` (schema creation and migration) on the connection unless the file's schema
// version is above `knownVersion`. A newer file, or a file SQLite finds not to be a
// database or corrupt (also by a quick check of its pages before `open`), logs one line
// and throws UnusableDatabase before anything is written; any other error passes
// unchanged.
void openOrRefuse(SQLite::Database& db, int knownVersion, const std::function<void(SQLite::Database&)>& open);

}  // namespace platform::sql
