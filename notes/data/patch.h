#pragma once
// The one way a local change reaches a synced row: inside a transaction, read the row,
// fail when it is missing, and write the change stamped with the time, the next version
// and the dirty flag.

#include <string>

#include <SQLiteCpp/Database.h>

#include "notes/data/state_error.h"
#include "notes/data/tables.h"
#include "platform/sql/statements.h"

namespace notes {

// Run inside a Database::transaction function. `unknown` is the message lead, such as
// "Unknown note: ".
template <class R>
void patchRow(SQLite::Database& db, const platform::sql::TableOf<R>& table, const std::string& ulid,
              platform::sql::CompanionOf<R> change, const DateTime& now, const char* unknown) {
    const auto current = platform::sql::queryOne(
        db, table, "SELECT * FROM \"" + table.name() + "\" WHERE ulid = ?", {ulid});
    if (!current) throw StateError(unknown + ulid);
    change.set(&R::updatedAt, now).set(&R::version, current->version + 1).set(&R::dirty, true);
    platform::sql::update(db, change, {ulid});
}

}  // namespace notes
