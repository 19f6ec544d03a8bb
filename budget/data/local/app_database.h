#pragma once
// The budget database: one SQLite file on its own worker, created at the current schema
// version or upgraded to it on open, with the ledger reads, watches and writes.
// The shared-group operations live in shared_store.h.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>

#include "budget/data/local/schema.h"
#include "budget/data/local/sync_turns.h"
#include "budget/domain/ordered_map.h"
#include "platform/sql/database.h"
#include "platform/sql/watch.h"

namespace budget {

template <class T>
using Watch = platform::sql::Watch<T>;
template <class T>
using Listener = std::function<void(const T&)>;
using ErrorListener = std::function<void(std::exception_ptr)>;

// The dirty rows the ledger sync pushes, deleted ones included, and the transactions whose
// receipt photo (or its removal) has not gone up.
struct PendingChanges {
    std::vector<AccountRow> accounts;
    std::vector<CategoryRow> categories;
    std::vector<TransactionRow> transactions;
};

// One shared group as the screens see it; a snapshot made by the shared-group store.
struct SharedGroupBundle {
    SharedGroupRow group;
    std::vector<SharedMemberRow> members;        // every status, by ulid
    std::vector<SharedCategoryRow> categories;   // deleted ones too, by position then ulid
    std::vector<SharedExpenseRow> expenses;      // live, newest first
    // expense ulid -> member ulid -> minor units; deleted expenses' shares included.
    std::map<std::string, std::map<std::string, std::int64_t>> shares;
    std::vector<SharedSettlementRow> settlements;  // live, newest first

    std::vector<SharedMemberRow> activeMembers() const;
    std::vector<SharedCategoryRow> liveCategories() const;
    bool isHousehold() const { return group.kind == "household"; }
    bool iAmOwner() const { return group.myRole == "owner"; }
    // Any status.
    const SharedMemberRow* member(const std::string& ulid) const;

    bool operator==(const SharedGroupBundle&) const = default;
};

// Member ulid -> minor units, in the order payers were listed.
using PayersMap = OrderedMap<std::string, std::int64_t>;

// The stored payers text: compact JSON of the non-zero entries, or none when fewer than
// two remain.
std::optional<std::string> encodePayers(const PayersMap& payers);
// Never fails: missing, empty or malformed text gives an empty map; fractions are cut
// toward zero and non-numeric members skipped.
PayersMap decodePayers(const std::optional<std::string>& text);

// Clock readings as the budget app stores them: local time.
DateTime localNow();
// Local midnight of the calendar day that `when` itself states.
DateTime dayStart(const DateTime& when);

// Files of the standalone app, in its documents folder.
inline constexpr char kDatabaseFileName[] = "zavrik_budget.sqlite";
inline constexpr char kLegacyDatabaseFileName[] = "zavrik_ombrel.sqlite";

// The standalone database path in `folder`. When only the legacy file exists it is moved
// to the new name first, companions before the main file, so a finished move always
// leaves the new main file in place. Throws std::filesystem::filesystem_error.
std::string resolveDatabasePath(const std::string& folder);

// Statements on an open connection, for use inside Database work functions. Writes
// validate their records first and bind every value.
namespace ledger {

std::optional<AccountRow> accountByUlid(SQLite::Database& c, const std::string& ulid);
std::optional<CategoryRow> categoryByUlid(SQLite::Database& c, const std::string& ulid);
std::optional<TransactionRow> transactionByUlid(SQLite::Database& c, const std::string& ulid);
// Live transactions between the day bounds, newest day first, then ulid descending.
std::vector<TransactionRow> transactionsBetween(SQLite::Database& c, const std::optional<DateTime>& from,
                                                const std::optional<DateTime>& to);
std::vector<TransactionItemRow> itemsFor(SQLite::Database& c, const std::string& transactionUlid);
// Deletes the transaction's items, then inserts `items` in order.
void replaceItems(SQLite::Database& c, const std::string& transactionUlid,
                  const std::vector<TransactionItemsCompanion>& items);
std::int64_t countTransactionsForAccount(SQLite::Database& c, const std::string& accountUlid);

}  // namespace ledger

class AppDatabase {
public:
    static constexpr int schemaVersion = 7;

    // `path` is a file (created when missing) or ":memory:". The schema is created or
    // upgraded on the worker before the first statement runs.
    explicit AppDatabase(std::string path);
    // The standalone app's database in its documents folder, after the legacy move.
    static std::unique_ptr<AppDatabase> openStandalone(const std::string& documentsFolder);

    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    platform::sql::Database& connection() { return *_db; }
    // Every budget sync on this database takes a turn, whoever runs it.
    SyncTurns& syncTurns() { return _syncTurns; }

    // Every open: a new file gets all tables, an older one is upgraded, all in one
    // transaction with the version stamp. A newer version is left exactly as it is.
    static void openSchema(SQLite::Database& c);
    static const std::vector<const platform::sql::Table*>& allSchemaEntities() { return tables::all(); }
    static const std::vector<const platform::sql::Table*>& sharedTables() { return tables::shared(); }

    // Reads.
    QCoro::Task<std::vector<AccountRow>> allAccounts();
    QCoro::Task<std::vector<CategoryRow>> allCategories();
    QCoro::Task<std::vector<TransactionItemRow>> itemsFor(std::string transactionUlid);
    QCoro::Task<std::optional<AccountRow>> accountByUlid(std::string ulid);
    QCoro::Task<std::optional<CategoryRow>> categoryByUlid(std::string ulid);
    QCoro::Task<std::optional<TransactionRow>> transactionByUlid(std::string ulid);
    QCoro::Task<PendingChanges> pendingChanges();
    QCoro::Task<std::int64_t> countTransactionsForAccount(std::string accountUlid);
    QCoro::Task<std::optional<TransactionRow>> transactionForSplit(std::string splitUlid);
    QCoro::Task<std::optional<TransactionRow>> splitItemRow(std::string splitUlid);

    // Watches: emit at once, then after every change to the tables they read.
    Watch<std::vector<AccountRow>> watchAccounts(Listener<std::vector<AccountRow>> onResult,
                                                 ErrorListener onError = {});
    Watch<std::vector<CategoryRow>> watchCategories(bool includeArchived,
                                                    Listener<std::vector<CategoryRow>> onResult,
                                                    ErrorListener onError = {});
    Watch<std::vector<TransactionRow>> watchTransactions(std::optional<DateTime> from, std::optional<DateTime> to,
                                                         Listener<std::vector<TransactionRow>> onResult,
                                                         ErrorListener onError = {});
    Watch<std::vector<TransactionItemRow>> watchAllItems(Listener<std::vector<TransactionItemRow>> onResult,
                                                         ErrorListener onError = {});
    // Dirty rows of accounts, categories, transactions and the shared categories,
    // expenses and settlements, soft-deleted ones included, and transactions whose receipt
    // photo (or its removal) has not gone up.
    Watch<std::int64_t> watchDirtyCount(Listener<std::int64_t> onResult, ErrorListener onError = {});

    // Writes. Upserts are validated as inserts.
    QCoro::Task<> upsertAccount(AccountsCompanion record);
    QCoro::Task<> upsertCategory(CategoriesCompanion record);
    QCoro::Task<> upsertTransaction(TransactionsCompanion record);
    QCoro::Task<> replaceItems(std::string transactionUlid, std::vector<TransactionItemsCompanion> items);
    QCoro::Task<> purgeAccount(std::string ulid);
    QCoro::Task<> purgeCategory(std::string ulid);
    // Leaves the items; purgeItemsFor removes them.
    QCoro::Task<> purgeTransaction(std::string ulid);
    QCoro::Task<> purgeItemsFor(std::string transactionUlid);
    QCoro::Task<> markAccountClean(std::string ulid);
    QCoro::Task<> markCategoryClean(std::string ulid);
    QCoro::Task<> markTransactionClean(std::string ulid);
    QCoro::Task<> restoreAccount(std::string ulid);
    // Ends the pending image `sentPath` (a removal when none) unless another was asked for
    // since; answers whether it did. `serverHasImage`: what the server holds after the image
    // or removal went up; none when it was not sent.
    QCoro::Task<bool> clearPendingImage(std::string transactionUlid, std::optional<std::string> sentPath,
                                        std::optional<bool> serverHasImage);
    // Every row of every table and every sync value, in one transaction; the schema and
    // its version stay.
    QCoro::Task<> clearAll();

    // What the syncs keep about this file (their pull cursors), by key; none when not set.
    // The workspace names under kOwnerKey the account whose rows the file holds; the wipe
    // removes it with them.
    static constexpr const char* kOwnerKey = "owner_ulid";
    QCoro::Task<std::optional<std::string>> syncValue(std::string key);
    QCoro::Task<> setSyncValue(std::string key, std::string value);
    // Reads the value of `key` once (it names no table, so nothing runs it again). Its owner
    // holds it and drops the answer by dropping it: no task waits for the worker.
    Watch<std::optional<std::string>> readSyncValueOnce(std::string key, Listener<std::optional<std::string>> onResult,
                                                        ErrorListener onError = {});
    // A file in use before it kept its own sync values is marked: they are still in the
    // preferences.
    QCoro::Task<bool> syncValuesInPreferences();
    // Stores `values` taken from the preferences and removes the mark, in one job; stores
    // nothing and answers false when the mark is gone (taken over already, or wiped).
    QCoro::Task<bool> takeOverSyncValues(std::map<std::string, std::string> values);

private:
    std::unique_ptr<platform::sql::Database> _db;
    SyncTurns _syncTurns;
};

}  // namespace budget
