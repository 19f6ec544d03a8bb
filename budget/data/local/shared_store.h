#pragma once
// The shared-group tables of the budget database: upserts, lookups, whole replacements,
// purges, clean marks and the group bundles with their watches.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"

namespace budget {

// The dirty shared rows the shared-group sync pushes, deleted ones included.
struct PendingSharedChanges {
    std::vector<SharedCategoryRow> categories;
    std::vector<SharedExpenseRow> expenses;
    std::vector<SharedSettlementRow> settlements;
};

// Member ulid -> minor units.
using ShareMap = std::map<std::string, std::int64_t>;

// Statements on an open connection, for use inside Database work functions (the
// shared-group sync applies a whole pull in one transaction with them).
namespace shared {
std::optional<SharedGroupRow> groupByUlid(SQLite::Database& c, const std::string& ulid);
std::optional<SharedCategoryRow> categoryByUlid(SQLite::Database& c, const std::string& ulid);
std::optional<SharedExpenseRow> expenseByUlid(SQLite::Database& c, const std::string& ulid);
std::optional<SharedSettlementRow> settlementByUlid(SQLite::Database& c, const std::string& ulid);
ShareMap sharesFor(SQLite::Database& c, const std::string& expenseUlid);
void replaceMembers(SQLite::Database& c, const std::string& groupUlid, const std::vector<SharedMembersCompanion>& members);
void replaceInvites(SQLite::Database& c, const std::vector<SharedInvitesCompanion>& invites);
void replaceShares(SQLite::Database& c, const std::string& expenseUlid, const ShareMap& shares);
void purgeExpense(SQLite::Database& c, const std::string& expenseUlid);
void purgeGroup(SQLite::Database& c, const std::string& groupUlid);
}  // namespace shared

class SharedStore {
public:
    explicit SharedStore(AppDatabase& db) : _db(&db) {}

    // Upserts are validated as inserts.
    QCoro::Task<> upsertSharedGroup(SharedGroupsCompanion record);
    QCoro::Task<> upsertSharedCategory(SharedCategoriesCompanion record);
    QCoro::Task<> upsertSharedExpense(SharedExpensesCompanion record);
    QCoro::Task<> upsertSharedSettlement(SharedSettlementsCompanion record);

    // Deleted rows included.
    QCoro::Task<std::optional<SharedGroupRow>> sharedGroupByUlid(std::string ulid);
    QCoro::Task<std::optional<SharedCategoryRow>> sharedCategoryByUlid(std::string ulid);
    QCoro::Task<std::optional<SharedExpenseRow>> sharedExpenseByUlid(std::string ulid);
    QCoro::Task<std::optional<SharedSettlementRow>> sharedSettlementByUlid(std::string ulid);
    QCoro::Task<ShareMap> sharesFor(std::string expenseUlid);

    // Expenses naming the category keep their category_ulid.
    QCoro::Task<> purgeSharedCategory(std::string ulid);
    QCoro::Task<> purgeSharedSettlement(std::string ulid);
    QCoro::Task<> removeSharedInvite(std::string ulid);
    // synced = 1 and dirty = 0; nothing else changes.
    QCoro::Task<> markSharedCategoryClean(std::string ulid);
    QCoro::Task<> markSharedExpenseClean(std::string ulid);
    QCoro::Task<> markSharedSettlementClean(std::string ulid);
    // Sets both links (null included) and clears the pending ledger folio.
    QCoro::Task<> setSharedLedgerLink(std::string expenseUlid, std::optional<std::string> ledgerAccountUlid,
                                      std::optional<std::string> ledgerTransactionUlid);
    QCoro::Task<PendingSharedChanges> pendingSharedChanges();

    // Each in one transaction.
    QCoro::Task<> replaceSharedMembers(std::string groupUlid, std::vector<SharedMembersCompanion> members);
    // Replaces the invites of every group.
    QCoro::Task<> replaceSharedInvites(std::vector<SharedInvitesCompanion> invites);
    // Zero amounts are stored too.
    QCoro::Task<> replaceShares(std::string expenseUlid, ShareMap shares);
    QCoro::Task<> purgeSharedExpense(std::string expenseUlid);
    // The group with its expenses (deleted ones too) and their shares, settlements,
    // categories and members; its invites stay.
    QCoro::Task<> purgeSharedGroup(std::string groupUlid);

    // Live groups by lower-cased name, then ulid.
    QCoro::Task<std::vector<SharedGroupBundle>> loadSharedGroups();
    // None for a missing or deleted group.
    QCoro::Task<std::optional<SharedGroupBundle>> loadSharedGroup(std::string groupUlid);

    // Re-run after every change to any shared-group table, equal results included;
    // ledger changes do not trigger them.
    Watch<std::vector<SharedGroupBundle>> watchSharedGroups(Listener<std::vector<SharedGroupBundle>> onResult,
                                                            ErrorListener onError = {});
    Watch<std::optional<SharedGroupBundle>> watchSharedGroup(std::string groupUlid,
                                                             Listener<std::optional<SharedGroupBundle>> onResult,
                                                             ErrorListener onError = {});
    // Every invite by ulid.
    Watch<std::vector<SharedInviteRow>> watchSharedInvites(Listener<std::vector<SharedInviteRow>> onResult,
                                                           ErrorListener onError = {});

private:
    AppDatabase* _db;
};

}  // namespace budget
