#include "platform/sql/open_check.h"

#include <chrono>

#include <QtCore/QLoggingCategory>
#include <sqlite3.h>

#include "platform/sql/statements.h"

namespace platform::sql {

namespace {
Q_LOGGING_CATEGORY(lcDatabase, "zavrik.database")
}

const char* describe(UnusableDatabase::Reason reason) {
    return reason == UnusableDatabase::Reason::newerVersion ? "made by a newer version" : "damaged";
}

UnusableDatabase::UnusableDatabase(Reason reason, const std::string& file, const std::string& detail)
    : std::runtime_error("the database " + file + " is " + describe(reason) + detail + "; it is left as it is"),
      _reason(reason),
      _file(file) {}

namespace {

// A file past what the check reads in this time opens unchecked rather than keep the
// app waiting: about 2 ms per MiB here, so only a file of hundreds of MiB reaches it.
constexpr auto kCheckBound = std::chrono::milliseconds(1500);

// Damage inside the file (a page overwritten, a tree cut short) is found now rather than
// by some later query, with the app meanwhile writing into a broken file. quick_check
// reads each page once, without the index cross-check of integrity_check.
bool looksWhole(SQLite::Database& db) {
    const auto deadline = std::chrono::steady_clock::now() + kCheckBound;
    sqlite3_progress_handler(
        db.getHandle(), 10000,
        [](void* at) {
            return std::chrono::steady_clock::now() > *static_cast<const std::chrono::steady_clock::time_point*>(at) ? 1 : 0;
        },
        const_cast<std::chrono::steady_clock::time_point*>(&deadline));
    const struct Unhook {
        sqlite3* handle;
        ~Unhook() { sqlite3_progress_handler(handle, 0, nullptr, nullptr); }
    } unhook{db.getHandle()};
    try {
        SQLite::Statement check(db, "PRAGMA quick_check(1)");
        return check.executeStep() && check.getColumn(0).getString() == "ok";
    } catch (const SQLite::Exception& error) {
        if ((error.getErrorCode() & 0xff) != SQLITE_INTERRUPT) throw;
        qCWarning(lcDatabase, "the check of %s stopped after %lld ms; the file opens unchecked", db.getFilename().c_str(),
                  static_cast<long long>(kCheckBound.count()));
        return true;
    }
}

}  // namespace

void openOrRefuse(SQLite::Database& db, int knownVersion, const std::function<void(SQLite::Database&)>& open) {
    const std::string file = db.getFilename();
    const auto refuse = [&file](UnusableDatabase::Reason reason) {
        UnusableDatabase error(reason, file);
        qCWarning(lcDatabase, "%s", error.what());
        throw error;
    };
    try {
        if (const int version = userVersion(db); version > knownVersion) {
            const UnusableDatabase error(UnusableDatabase::Reason::newerVersion, file,
                                         " (schema version " + std::to_string(version) + ")");
            qCWarning(lcDatabase, "%s", error.what());
            throw error;
        }
        // Damage inside the file (a page overwritten, a tree cut short) is found now rather
        // than by some later query, with the app meanwhile writing into a broken file.
        // quick_check reads each page once, without the index cross-check of integrity_check.
        if (!looksWhole(db)) refuse(UnusableDatabase::Reason::damaged);
        open(db);
    } catch (const SQLite::Exception& error) {
        const int code = error.getErrorCode() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) refuse(UnusableDatabase::Reason::damaged);
        throw;
    }
}

}  // namespace platform::sql
