/*
 * Runs the SQL for shared groups and their members, categories, expenses, shares, settlements and
 * invites. File-local worker functions take an open connection plus plain values and do the
 * statements. The store's coroutines hand pointers to those workers to the connection as a read, a
 * write or a transaction, naming the changed tables for the last two. The functions in the shared
 * namespace run the same workers directly for callers already inside database work. Group loading
 * assembles one bundle per group from several queries, and the watches rerun those same loaders.
 */
#include "budget/data/local/shared_store.h"

#include <SQLiteCpp/Statement.h>

#include "platform/sql/statements.h"

namespace budget {

using platform::sql::Companion;
using platform::sql::TableSet;
using platform::sql::Value;

namespace {

// Looks a row up without testing deleted_at, so soft-deleted rows are returned and callers that
// want live rows must check for themselves. The table name is concatenated because SQL cannot bind
// identifiers; the ulid is bound as a value.
template <class R>
std::optional<R> byUlid(SQLite::Database& c, const platform::sql::TableOf<R>& table, const std::string& ulid) {
    return platform::sql::queryOne(c, table, "SELECT * FROM " + table.name() + " WHERE ulid = ?", {Value(ulid)});
}

// For statements with exactly one placeholder; SQLite numbers parameters from 1. A delete that
// matches no row is not an error, so the purges built on this can be repeated.
void execWith(SQLite::Database& c, const std::string& sql, const std::string& value) {
    SQLite::Statement statement(c, sql);
    statement.bind(1, value);
    statement.exec();
}

// Built from the table list itself, so a table added to tables::shared() is watched by both group
// watches without a change here.
TableSet sharedTableSet() {
    TableSet out;
    for (const auto* table : tables::shared()) out.insert(table->name());
    return out;
}

// Worker functions passed by pointer: coroutines hand them values, never captures.

void upsertOn(SQLite::Database& c, const Companion& record) { platform::sql::upsert(c, record); }

// The ulid goes in as a one-element key list, so this fits tables keyed by a single ulid. Only the
// columns set in changes are written.
void updateOn(SQLite::Database& c, const Companion& changes, const std::string& ulid) {
    platform::sql::update(c, changes, {Value(ulid)});
}

std::optional<SharedGroupRow> groupOn(SQLite::Database& c, const std::string& ulid) {
    return byUlid(c, tables::sharedGroups, ulid);
}
std::optional<SharedCategoryRow> categoryOn(SQLite::Database& c, const std::string& ulid) {
    return byUlid(c, tables::sharedCategories, ulid);
}
std::optional<SharedExpenseRow> expenseOn(SQLite::Database& c, const std::string& ulid) {
    return byUlid(c, tables::sharedExpenses, ulid);
}
std::optional<SharedSettlementRow> settlementOn(SQLite::Database& c, const std::string& ulid) {
    return byUlid(c, tables::sharedSettlements, ulid);
}

// An unknown expense and an expense without shares both give an empty map; callers cannot tell
// them apart from this result.
ShareMap sharesOn(SQLite::Database& c, const std::string& expenseUlid) {
    ShareMap out;
    const auto rows = platform::sql::query(c, tables::sharedExpenseShares,
                                           "SELECT * FROM shared_expense_shares WHERE expense_ulid = ?",
                                           {Value(expenseUlid)});
    for (const auto& row : rows) out[row.memberUlid] = row.amountMinor;
    return out;
}

void purgeCategoryOn(SQLite::Database& c, const std::string& ulid) {
    execWith(c, "DELETE FROM shared_categories WHERE ulid = ?", ulid);
}
void purgeSettlementOn(SQLite::Database& c, const std::string& ulid) {
    execWith(c, "DELETE FROM shared_settlements WHERE ulid = ?", ulid);
}
void removeInviteOn(SQLite::Database& c, const std::string& ulid) {
    execWith(c, "DELETE FROM shared_invites WHERE ulid = ?", ulid);
}

// Selects on the dirty flag alone, so soft-deleted rows come along and their deletion can be
// pushed. Shares are not part of the result; they have to be read per expense.
PendingSharedChanges pendingOn(SQLite::Database& c) {
    PendingSharedChanges out;
    out.categories =
        platform::sql::query(c, tables::sharedCategories, "SELECT * FROM shared_categories WHERE dirty = 1");
    out.expenses = platform::sql::query(c, tables::sharedExpenses, "SELECT * FROM shared_expenses WHERE dirty = 1");
    out.settlements =
        platform::sql::query(c, tables::sharedSettlements, "SELECT * FROM shared_settlements WHERE dirty = 1");
    return out;
}

// Each record supplies its own table for the check. If a check throws, none of these records has
// been written, but a delete the caller ran beforehand has, so the caller needs a transaction
// around both. An empty list does nothing.
template <class Record>
void upsertAll(SQLite::Database& c, const std::vector<Record>& records) {
    // Validate every record before the first write, as a batch insert does.
    for (const auto& record : records) record.table().validate(record, true);
    for (const auto& record : records) platform::sql::upsert(c, record);
}

// The delete makes members absent from the new list disappear; an empty list leaves the group
// without members. The records are not compared with groupUlid, so callers must pass members of
// that group only. Needs a surrounding transaction, since the delete precedes validation.
void replaceMembersOn(SQLite::Database& c, const std::string& groupUlid,
                      const std::vector<SharedMembersCompanion>& members) {
    execWith(c, "DELETE FROM shared_members WHERE group_ulid = ?", groupUlid);
    upsertAll(c, members);
}

// The delete has no group filter, so the list must hold the invites of all groups. Passing those
// of one group would drop the rest.
void replaceInvitesOn(SQLite::Database& c, const std::vector<SharedInvitesCompanion>& invites) {
    c.exec("DELETE FROM shared_invites");
    upsertAll(c, invites);
}

// Deleting first is what removes members who no longer take part. With A=500 and B=500 stored and
// {A: 1000} passed in, only A=1000 remains; upserting alone would keep B's 500 and the shares
// would add up to 1500.
void replaceSharesOn(SQLite::Database& c, const std::string& expenseUlid, const ShareMap& shares) {
    execWith(c, "DELETE FROM shared_expense_shares WHERE expense_ulid = ?", expenseUlid);
    std::vector<Companion> records;
    records.reserve(shares.size());
    for (const auto& [member, amount] : shares) {
        records.push_back(tables::sharedExpenseShares.companion()
                              .set(&SharedShareRow::expenseUlid, expenseUlid)
                              .set(&SharedShareRow::memberUlid, member)
                              .set(&SharedShareRow::amountMinor, amount));
    }
    // With an empty map the delete above is the whole job, and the batch insert is never called
    // without records.
    if (!records.empty()) platform::sql::insertAll(c, records);
}

// Shares go before the expense they point to, so no step leaves share rows without their expense.
// Run both deletes in one transaction.
void purgeExpenseOn(SQLite::Database& c, const std::string& expenseUlid) {
    execWith(c, "DELETE FROM shared_expense_shares WHERE expense_ulid = ?", expenseUlid);
    execWith(c, "DELETE FROM shared_expenses WHERE ulid = ?", expenseUlid);
}

void purgeGroupOn(SQLite::Database& c, const std::string& groupUlid) {
    // One statement covers the shares of every expense of the group, deleted ones included.
    execWith(c,
             "DELETE FROM shared_expense_shares WHERE expense_ulid IN (SELECT ulid FROM shared_expenses WHERE "
             "group_ulid = ?)",
             groupUlid);
    // Must follow the share delete: that statement finds its rows through shared_expenses, and
    // with the expenses already gone its subquery would be empty and the shares would stay behind.
    execWith(c, "DELETE FROM shared_expenses WHERE group_ulid = ?", groupUlid);
    execWith(c, "DELETE FROM shared_settlements WHERE group_ulid = ?", groupUlid);
    execWith(c, "DELETE FROM shared_categories WHERE group_ulid = ?", groupUlid);
    execWith(c, "DELETE FROM shared_members WHERE group_ulid = ?", groupUlid);
    // The group row goes last, after the rows that refer to it by group_ulid.
    execWith(c, "DELETE FROM shared_groups WHERE ulid = ?", groupUlid);
}

}  // namespace

namespace shared {
// The functions in this namespace only forward to the file-local workers. They start no
// transaction of their own, so the replacing and purging ones, which run several statements, rely
// on the caller's.
std::optional<SharedGroupRow> groupByUlid(SQLite::Database& c, const std::string& ulid) { return groupOn(c, ulid); }
std::optional<SharedCategoryRow> categoryByUlid(SQLite::Database& c, const std::string& ulid) {
    return categoryOn(c, ulid);
}
std::optional<SharedExpenseRow> expenseByUlid(SQLite::Database& c, const std::string& ulid) { return expenseOn(c, ulid); }
std::optional<SharedSettlementRow> settlementByUlid(SQLite::Database& c, const std::string& ulid) {
    return settlementOn(c, ulid);
}
ShareMap sharesFor(SQLite::Database& c, const std::string& expenseUlid) { return sharesOn(c, expenseUlid); }
void replaceMembers(SQLite::Database& c, const std::string& groupUlid,
                    const std::vector<SharedMembersCompanion>& members) {
    replaceMembersOn(c, groupUlid, members);
}
void replaceInvites(SQLite::Database& c, const std::vector<SharedInvitesCompanion>& invites) {
    replaceInvitesOn(c, invites);
}
void replaceShares(SQLite::Database& c, const std::string& expenseUlid, const ShareMap& shares) {
    replaceSharesOn(c, expenseUlid, shares);
}
void purgeExpense(SQLite::Database& c, const std::string& expenseUlid) { purgeExpenseOn(c, expenseUlid); }
void purgeGroup(SQLite::Database& c, const std::string& groupUlid) { purgeGroupOn(c, groupUlid); }
}  // namespace shared

namespace {

// Fills one bundle with five queries that share the same key. It does not check whether the group
// itself is deleted; the loaders below do that before calling.
SharedGroupBundle bundleOf(SQLite::Database& c, SharedGroupRow group) {
    using platform::sql::query;
    const std::vector<Value> key{Value(group.ulid)};
    SharedGroupBundle bundle;
    bundle.members = query(c, tables::sharedMembers, "SELECT * FROM shared_members WHERE group_ulid = ? ORDER BY ulid",
                           key);
    bundle.categories = query(c, tables::sharedCategories,
                              "SELECT * FROM shared_categories WHERE group_ulid = ? ORDER BY position, ulid", key);
    // Newest first; the ulid settles the order of expenses that fall on the same date, so repeated
    // loads give the same sequence.
    bundle.expenses = query(c, tables::sharedExpenses,
                            "SELECT * FROM shared_expenses WHERE group_ulid = ? AND deleted_at IS NULL ORDER BY "
                            "occurred_on DESC, ulid DESC",
                            key);
    // One join fetches the shares of the whole group instead of one query per expense. It does not
    // filter on deleted_at, so the result can hold shares of deleted expenses that the expense
    // list leaves out. Start from an expense and look up its shares, not the other way round.
    SQLite::Statement shares(c,
                             "SELECT s.expense_ulid, s.member_ulid, s.amount_minor FROM shared_expense_shares s "
                             "INNER JOIN shared_expenses e ON e.ulid = s.expense_ulid WHERE e.group_ulid = ?");
    platform::sql::bindAll(shares, key);
    while (shares.executeStep()) {
        // The first row of an expense creates its inner map and later rows add to it: (E1, A, 600)
        // and (E1, B, 400) become E1 -> {A: 600, B: 400}. An expense without share rows gets no
        // entry.
        bundle.shares[shares.getColumn(0).getString()][shares.getColumn(1).getString()] =
            shares.getColumn(2).getInt64();
    }
    bundle.settlements = query(c, tables::sharedSettlements,
                               "SELECT * FROM shared_settlements WHERE group_ulid = ? AND deleted_at IS NULL ORDER BY "
                               "occurred_on DESC, ulid DESC",
                               key);
    // Moved only after the last query, because group.ulid is read above to build the key.
    bundle.group = std::move(group);
    return bundle;
}

// Runs one query for the groups and five more for each: 10 groups take 51 statements. The ulid
// breaks ties between equal names. SQLite's built-in lower() folds ASCII letters only, so accented
// capitals sort apart from their small forms.
std::vector<SharedGroupBundle> loadGroupsOn(SQLite::Database& c) {
    const auto groups = platform::sql::query(
        c, tables::sharedGroups, "SELECT * FROM shared_groups WHERE deleted_at IS NULL ORDER BY lower(name), ulid");
    std::vector<SharedGroupBundle> out;
    out.reserve(groups.size());
    for (const auto& group : groups) out.push_back(bundleOf(c, group));
    return out;
}

std::optional<SharedGroupBundle> loadGroupOn(SQLite::Database& c, const std::string& groupUlid) {
    auto group = byUlid(c, tables::sharedGroups, groupUlid);
    // The lookup also finds soft-deleted groups, so deletion is tested here; the empty case comes
    // first because deletedAt can only be read from a row that exists.
    if (!group || group->deletedAt) return std::nullopt;
    return bundleOf(c, std::move(*group));
}

std::vector<SharedInviteRow> invitesOn(SQLite::Database& c) {
    return platform::sql::query(c, tables::sharedInvites, "SELECT * FROM shared_invites ORDER BY ulid");
}

// Names the columns by string so that one function serves several tables; a table passed in must
// have both synced and dirty. Clearing dirty takes the row out of the pending changes.
Companion cleanMark(const platform::sql::Table& table) {
    return Companion(table).set("synced", true).set("dirty", false);
}

}  // namespace

// Parameters are taken by value because the coroutine may resume after the caller's arguments are
// gone. The table set states what the write changes, in the same terms the watches use to say what
// they depend on.
QCoro::Task<> SharedStore::upsertSharedGroup(SharedGroupsCompanion record) {
    co_await _db->connection().write({tables::sharedGroups.name()}, &upsertOn, record);
}

QCoro::Task<> SharedStore::upsertSharedCategory(SharedCategoriesCompanion record) {
    co_await _db->connection().write({tables::sharedCategories.name()}, &upsertOn, record);
}

QCoro::Task<> SharedStore::upsertSharedExpense(SharedExpensesCompanion record) {
    co_await _db->connection().write({tables::sharedExpenses.name()}, &upsertOn, record);
}

QCoro::Task<> SharedStore::upsertSharedSettlement(SharedSettlementsCompanion record) {
    co_await _db->connection().write({tables::sharedSettlements.name()}, &upsertOn, record);
}

QCoro::Task<std::optional<SharedGroupRow>> SharedStore::sharedGroupByUlid(std::string ulid) {
    co_return co_await _db->connection().read(&groupOn, ulid);
}

QCoro::Task<std::optional<SharedCategoryRow>> SharedStore::sharedCategoryByUlid(std::string ulid) {
    co_return co_await _db->connection().read(&categoryOn, ulid);
}

QCoro::Task<std::optional<SharedExpenseRow>> SharedStore::sharedExpenseByUlid(std::string ulid) {
    co_return co_await _db->connection().read(&expenseOn, ulid);
}

QCoro::Task<std::optional<SharedSettlementRow>> SharedStore::sharedSettlementByUlid(std::string ulid) {
    co_return co_await _db->connection().read(&settlementOn, ulid);
}

QCoro::Task<ShareMap> SharedStore::sharesFor(std::string expenseUlid) {
    co_return co_await _db->connection().read(&sharesOn, expenseUlid);
}

// Removes the row outright instead of setting deleted_at, so a dirty category purged here no
// longer shows up among the pending changes.
QCoro::Task<> SharedStore::purgeSharedCategory(std::string ulid) {
    co_await _db->connection().write({tables::sharedCategories.name()}, &purgeCategoryOn, ulid);
}

QCoro::Task<> SharedStore::purgeSharedSettlement(std::string ulid) {
    co_await _db->connection().write({tables::sharedSettlements.name()}, &purgeSettlementOn, ulid);
}

QCoro::Task<> SharedStore::removeSharedInvite(std::string ulid) {
    co_await _db->connection().write({tables::sharedInvites.name()}, &removeInviteOn, ulid);
}

QCoro::Task<> SharedStore::markSharedCategoryClean(std::string ulid) {
    const Companion changes = cleanMark(tables::sharedCategories);
    co_await _db->connection().write({tables::sharedCategories.name()}, &updateOn, changes, ulid);
}

QCoro::Task<> SharedStore::markSharedExpenseClean(std::string ulid) {
    const Companion changes = cleanMark(tables::sharedExpenses);
    co_await _db->connection().write({tables::sharedExpenses.name()}, &updateOn, changes, ulid);
}

QCoro::Task<> SharedStore::markSharedSettlementClean(std::string ulid) {
    const Companion changes = cleanMark(tables::sharedSettlements);
    co_await _db->connection().write({tables::sharedSettlements.name()}, &updateOn, changes, ulid);
}

// The links and the cleared pending value travel in one set of changes. The dirty flag is not
// among them, so linking alone does not queue the expense for a push.
QCoro::Task<> SharedStore::setSharedLedgerLink(std::string expenseUlid, std::optional<std::string> ledgerAccountUlid,
                                               std::optional<std::string> ledgerTransactionUlid) {
    const Companion changes = tables::sharedExpenses.companion()
                                  .set(&SharedExpenseRow::ledgerAccountUlid, ledgerAccountUlid)
                                  .set(&SharedExpenseRow::ledgerTransactionUlid, ledgerTransactionUlid)
                                  .setNull(&SharedExpenseRow::pendingLedgerAccountUlid);
    co_await _db->connection().write({tables::sharedExpenses.name()}, &updateOn, changes, expenseUlid);
}

QCoro::Task<PendingSharedChanges> SharedStore::pendingSharedChanges() {
    co_return co_await _db->connection().read(&pendingOn);
}

// A transaction rather than a plain write, because a record that fails validation does so after
// the old members were deleted; rolling back brings them back.
QCoro::Task<> SharedStore::replaceSharedMembers(std::string groupUlid, std::vector<SharedMembersCompanion> members) {
    co_await _db->connection().transaction({tables::sharedMembers.name()}, &replaceMembersOn, groupUlid, members);
}

QCoro::Task<> SharedStore::replaceSharedInvites(std::vector<SharedInvitesCompanion> invites) {
    co_await _db->connection().transaction({tables::sharedInvites.name()}, &replaceInvitesOn, invites);
}

// Touches the shares table only. The expense row, its dirty flag included, stays as it was, so a
// changed split is not pending until the expense itself is marked dirty.
QCoro::Task<> SharedStore::replaceShares(std::string expenseUlid, ShareMap shares) {
    co_await _db->connection().transaction({tables::sharedExpenseShares.name()}, &replaceSharesOn, expenseUlid,
                                           shares);
}

QCoro::Task<> SharedStore::purgeSharedExpense(std::string expenseUlid) {
    co_await _db->connection().transaction({tables::sharedExpenseShares.name(), tables::sharedExpenses.name()},
                                           &purgeExpenseOn, expenseUlid);
}

// Lists the six tables the worker deletes from. Keep the two in step: a table purged there but not
// named here would change without being announced.
QCoro::Task<> SharedStore::purgeSharedGroup(std::string groupUlid) {
    const TableSet touched(tables::sharedExpenseShares.name(), tables::sharedExpenses.name(),
                           tables::sharedSettlements.name(), tables::sharedCategories.name(),
                           tables::sharedMembers.name(), tables::sharedGroups.name());
    co_await _db->connection().transaction(touched, &purgeGroupOn, groupUlid);
}

QCoro::Task<std::vector<SharedGroupBundle>> SharedStore::loadSharedGroups() {
    co_return co_await _db->connection().read(&loadGroupsOn);
}

QCoro::Task<std::optional<SharedGroupBundle>> SharedStore::loadSharedGroup(std::string groupUlid) {
    co_return co_await _db->connection().read(&loadGroupOn, groupUlid);
}

// Uses the same loader as the one-time load, so both give the same order and contents. Any change
// reloads every live group in full.
Watch<std::vector<SharedGroupBundle>> SharedStore::watchSharedGroups(
    Listener<std::vector<SharedGroupBundle>> onResult, ErrorListener onError) {
    return Watch<std::vector<SharedGroupBundle>>(_db->connection(), sharedTableSet(), &loadGroupsOn,
                                                 std::move(onResult), std::move(onError));
}

Watch<std::optional<SharedGroupBundle>> SharedStore::watchSharedGroup(
    std::string groupUlid, Listener<std::optional<SharedGroupBundle>> onResult, ErrorListener onError) {
    // The ulid is captured by value because the query runs again long after this call has
    // returned. Once the group is deleted or purged, the result is empty.
    return Watch<std::optional<SharedGroupBundle>>(
        _db->connection(), sharedTableSet(),
        [groupUlid](SQLite::Database& c) { return loadGroupOn(c, groupUlid); }, std::move(onResult),
        std::move(onError));
}

// Depends on the invites table alone, so changes to groups, expenses or members do not rerun it.
Watch<std::vector<SharedInviteRow>> SharedStore::watchSharedInvites(Listener<std::vector<SharedInviteRow>> onResult,
                                                                    ErrorListener onError) {
    return Watch<std::vector<SharedInviteRow>>(_db->connection(), {tables::sharedInvites.name()}, &invitesOn,
                                               std::move(onResult), std::move(onError));
}

}  // namespace budget
