/*
 * Creates, edits and soft-deletes folios in the local accounts table. Creation reads the next free
 * position and inserts a full row, while the edits collect just the changed columns and pass them
 * through patchWith to the shared edit rule. Tasks that wait more than once take one database
 * handle at the start and use it to the end, which ties them to the signal current at that moment.
 */
#include "budget/data/repositories/account_repository.h"

#include "budget/core/ulid.h"
#include "budget/data/repositories/edit_rule.h"

namespace budget {

namespace {

const std::string kUnknownFolio = "Unknown folio: ";

// Deleted rows count, so a deleted folio's position is not handed out again.
std::int64_t nextPositionOn(SQLite::Database& c) {
    // On an empty table MAX is NULL and COALESCE gives 0; with positions 0 and 4 the result is 5,
    // so gaps are not refilled.
    return c.execAndGet("SELECT COALESCE(MAX(position) + 1, 0) FROM accounts").getInt64();
}

void insertOn(SQLite::Database& c, const AccountsCompanion& record) { platform::sql::insert(c, record); }

void patchOn(SQLite::Database& c, const AccountsCompanion& changes, const std::string& ulid, const DateTime& now) {
    patchRow(c, changes, ulid, kUnknownFolio, now);
}

QCoro::Task<> patchWith(DatabaseHandle db, std::string ulid, AccountsCompanion changes) {
    const DateTime now = localNow();
    // The edit rule reads the version and writes it back plus one, so both steps need the same
    // transaction; a write between them could otherwise end up with the same version number.
    co_await db->connection().transaction({tables::accounts.name()}, &patchOn, changes, ulid, now);
}

}  // namespace

QCoro::Task<std::string> AccountRepository::create(std::string name, std::string type, std::string currency,
                                                   std::string icon, std::int64_t startingBalanceMinor, bool tracked) {
    const DatabaseHandle db = _db.handle();
    const std::int64_t position = co_await db->connection().read(&nextPositionOn);
    const std::string ulid = newUlid();
    AccountsCompanion record = tables::accounts.companion();
    record.set(&AccountRow::ulid, ulid)
        .set(&AccountRow::name, name)
        .set(&AccountRow::type, type)
        .set(&AccountRow::startingBalanceMinor, startingBalanceMinor)
        .set(&AccountRow::currency, currency)
        .set(&AccountRow::color, "#6C4BD8")
        .set(&AccountRow::icon, icon)
        .set(&AccountRow::tracked, tracked)
        .set(&AccountRow::archived, false)
        .set(&AccountRow::position, position)
        .set(&AccountRow::updatedAt, localNow())
        .set(&AccountRow::version, std::int64_t{1})
        .set(&AccountRow::dirty, true);
    co_await db->connection().write({tables::accounts.name()}, &insertOn, record);
    co_return ulid;
}

QCoro::Task<> AccountRepository::update(std::string ulid, std::string name, std::string icon,
                                        std::optional<std::int64_t> startingBalanceMinor,
                                        std::optional<bool> tracked) {
    AccountsCompanion changes = tables::accounts.companion();
    changes.set(&AccountRow::name, name).set(&AccountRow::icon, icon);
    if (startingBalanceMinor) changes.set(&AccountRow::startingBalanceMinor, *startingBalanceMinor);
    if (tracked) changes.set(&AccountRow::tracked, *tracked);
    co_await patchWith(_db.handle(), std::move(ulid), std::move(changes));
}

QCoro::Task<> AccountRepository::setTracked(std::string ulid, bool tracked) {
    AccountsCompanion changes = tables::accounts.companion();
    changes.set(&AccountRow::tracked, tracked);
    co_await patchWith(_db.handle(), std::move(ulid), std::move(changes));
}

QCoro::Task<> AccountRepository::softDelete(std::string ulid) {
    // The handle is taken before the count. If a sign-out cancels during that wait, patchWith then
    // throws; a handle taken afterwards would carry the fresh signal and let the write through.
    const DatabaseHandle db = _db.handle();
    const std::int64_t used = co_await db->countTransactionsForAccount(ulid);
    if (used > 0) throw FolioInUseException(used);
    AccountsCompanion changes = tables::accounts.companion();
    // The row stays in the table. The edit rule also finds deleted rows, so a second delete stamps
    // a new time and raises the version again, say from 3 to 4.
    changes.set(&AccountRow::deletedAt, localNow());
    co_await patchWith(db, std::move(ulid), std::move(changes));
}

QCoro::Task<std::int64_t> AccountRepository::transactionCount(std::string ulid) {
    const DatabaseHandle db = _db.handle();
    co_return co_await db->countTransactionsForAccount(std::move(ulid));
}

Watch<std::vector<AccountRow>> AccountRepository::watch(Listener<std::vector<AccountRow>> onResult,
                                                        ErrorListener onError) {
    return _db.now().watchAccounts(std::move(onResult), std::move(onError));
}

}  // namespace budget
