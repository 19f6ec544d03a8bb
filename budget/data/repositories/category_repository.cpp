/*
 * Creates, edits, archives and soft-deletes categories in the local database. A new category is
 * inserted as a complete row, while the edits hand a partial set of columns to patchWith, which
 * stamps time, version and dirty flag through the shared edit rule. Watching goes straight to the
 * database without a handle, as it does not wait.
 */
#include "budget/data/repositories/category_repository.h"

#include "budget/core/ulid.h"
#include "budget/data/repositories/edit_rule.h"

namespace budget {

namespace {

const std::string kUnknownCategory = "Unknown category: ";

// Deleted rows count, so a deleted category's position is not handed out again.
std::int64_t nextPositionOn(SQLite::Database& c) {
    // The first category gets 0, because MAX over no rows is NULL; after a highest position of 7
    // the next is 8.
    return c.execAndGet("SELECT COALESCE(MAX(position) + 1, 0) FROM categories").getInt64();
}

void insertOn(SQLite::Database& c, const CategoriesCompanion& record) { platform::sql::insert(c, record); }

void patchOn(SQLite::Database& c, const CategoriesCompanion& changes, const std::string& ulid, const DateTime& now) {
    patchRow(c, changes, ulid, kUnknownCategory, now);
}

QCoro::Task<> patchWith(DatabaseHandle db, std::string ulid, CategoriesCompanion changes) {
    const DateTime now = localNow();
    // One transaction covers reading the current version and writing the next, so overlapping
    // edits cannot both build on the same version. An unknown ulid throws inside it and nothing is
    // written.
    co_await db->connection().transaction({tables::categories.name()}, &patchOn, changes, ulid, now);
}

}  // namespace

QCoro::Task<std::string> CategoryRepository::create(std::string name, std::string kind, std::string color,
                                                    std::string icon) {
    // One handle serves both the read and the insert, so a cancel during the read stops the
    // insert.
    const DatabaseHandle db = _db.handle();
    const std::int64_t position = co_await db->connection().read(&nextPositionOn);
    const std::string ulid = newUlid();
    CategoriesCompanion record = tables::categories.companion();
    record.set(&CategoryRow::ulid, ulid)
        .set(&CategoryRow::name, name)
        .set(&CategoryRow::kind, kind)
        .set(&CategoryRow::color, color)
        .set(&CategoryRow::icon, icon)
        .set(&CategoryRow::isDefault, false)
        .set(&CategoryRow::archived, false)
        .set(&CategoryRow::position, position)
        .set(&CategoryRow::updatedAt, localNow())
        .set(&CategoryRow::version, std::int64_t{1})
        .set(&CategoryRow::dirty, true);
    co_await db->connection().write({tables::categories.name()}, &insertOn, record);
    co_return ulid;
}

QCoro::Task<> CategoryRepository::update(std::string ulid, std::string name, std::string kind, std::string color,
                                         std::string icon) {
    CategoriesCompanion changes = tables::categories.companion();
    changes.set(&CategoryRow::name, name)
        .set(&CategoryRow::kind, kind)
        .set(&CategoryRow::color, color)
        .set(&CategoryRow::icon, icon);
    co_await patchWith(_db.handle(), std::move(ulid), std::move(changes));
}

QCoro::Task<> CategoryRepository::softDelete(std::string ulid) {
    CategoriesCompanion changes = tables::categories.companion();
    // Unlike a folio, a category is deleted without counting its transactions first.
    changes.set(&CategoryRow::deletedAt, localNow());
    co_await patchWith(_db.handle(), std::move(ulid), std::move(changes));
}

QCoro::Task<> CategoryRepository::setArchived(std::string ulid, bool archived) {
    CategoriesCompanion changes = tables::categories.companion();
    // Archiving leaves deleted_at alone, so the category can be brought back by passing false.
    changes.set(&CategoryRow::archived, archived);
    co_await patchWith(_db.handle(), std::move(ulid), std::move(changes));
}

Watch<std::vector<CategoryRow>> CategoryRepository::watch(Listener<std::vector<CategoryRow>> onResult,
                                                          bool includeArchived, ErrorListener onError) {
    return _db.now().watchCategories(includeArchived, std::move(onResult), std::move(onError));
}

}  // namespace budget
