#pragma once
// The edit rule of the ledger rows: inside the caller's transaction, read the row by ulid
// (soft-deleted rows included) and write the changes with updated_at = now, version + 1
// and dirty, or fail with "<prefix><ulid>" when there is no such row.

#include <string>

#include <SQLiteCpp/Database.h>

#include "budget/data/local/schema.h"
#include "budget/data/repositories/repository_errors.h"
#include "platform/sql/statements.h"

namespace budget {

template <class R>
R patchRow(SQLite::Database& c, platform::sql::CompanionOf<R> changes, const std::string& ulid,
           const std::string& unknownPrefix, const DateTime& now) {
    const auto& table = changes.table();
    const auto current = platform::sql::queryOne(c, table, "SELECT * FROM " + table.name() + " WHERE ulid = ?",
                                                 {platform::sql::Value(ulid)});
    if (!current) throw StateError(unknownPrefix + ulid);
    changes.set(&R::updatedAt, now).set(&R::version, current->version + 1).set(&R::dirty, true);
    platform::sql::update(c, changes, {platform::sql::Value(ulid)});
    return *current;
}

}  // namespace budget
