#include "platform/sql/open_check.h"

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
      _reason(reason) {}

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
        open(db);
    } catch (const SQLite::Exception& error) {
        const int code = error.getErrorCode() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) refuse(UnusableDatabase::Reason::damaged);
        throw;
    }
}

}  // namespace platform::sql
