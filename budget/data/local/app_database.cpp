/*
 * Keeps the ledger in one SQLite file: opens and upgrades it, reads and writes its rows, and runs
 * live queries over them. A member function hands a worker function and its values to
 * platform::sql::Database, which runs the worker on a connection. Writes to ledger rows name the
 * tables they change and watches the tables they read; the two must agree for a watch to follow a
 * write. Soft-deleted rows carry deleted_at and unsynced ones dirty, while purges and clearAll
 * remove rows. Functions in the ledger namespace take the connection themselves, so they can be
 * combined inside a larger transaction.
 */
#include "budget/data/local/app_database.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>

#include <QtCore/QDir>
#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/sql/open_check.h"
#include "platform/sql/statements.h"
#include "platform/sql/sync_state.h"
#include "platform/json/json_reader.h"

namespace budget {

using platform::sql::Value;

namespace {

// Archived rows are included, only soft-deleted ones left out. The visible and active queries
// below drop both and add ulid as a second key, so rows with equal positions keep one order.
const std::string kAllAccounts = "SELECT * FROM accounts WHERE deleted_at IS NULL ORDER BY position";
const std::string kAllCategories = "SELECT * FROM categories WHERE deleted_at IS NULL ORDER BY position";
const std::string kVisibleAccounts =
    "SELECT * FROM accounts WHERE deleted_at IS NULL AND archived = 0 ORDER BY position, ulid";
const std::string kLiveCategories = "SELECT * FROM categories WHERE deleted_at IS NULL ORDER BY position, ulid";
const std::string kActiveCategories =
    "SELECT * FROM categories WHERE deleted_at IS NULL AND archived = 0 ORDER BY position, ulid";
// Items have no soft-delete filter: a transaction's items are replaced or purged as a set.
const std::string kItemsFor = "SELECT * FROM transaction_items WHERE transaction_ulid = ? ORDER BY position, ulid";
// Ordered by position across all transactions, so one transaction's items need not be next to each
// other; a reader that groups them by transaction_ulid keeps the order inside each group.
const std::string kAllItems = "SELECT * FROM transaction_items ORDER BY position, ulid";
const std::string kLiveForSplit =
    "SELECT * FROM transactions WHERE deleted_at IS NULL AND split_ulid = ? ORDER BY ulid";
// A receipt photo (or its removal) not yet on the server is unsynced work of its own: the
// row itself may already be clean when the upload failed.
const std::string kUnsyncedTransaction =
    "dirty = 1 OR pending_image_path IS NOT NULL OR pending_image_removal = 1";
// Built from kUnsyncedTransaction, so it must stay below it: these strings are initialised in
// order of definition. A transaction counts once however many reasons it has: two dirty accounts
// and one dirty transaction with a waiting photo give 3.
const std::string kDirtyCount =
    "SELECT (SELECT COUNT(*) FROM accounts WHERE dirty = 1) + (SELECT COUNT(*) FROM categories WHERE dirty = 1) + "
    "(SELECT COUNT(*) FROM transactions WHERE " + kUnsyncedTransaction + ") + "
    "(SELECT COUNT(*) FROM shared_categories WHERE dirty = 1) + "
    "(SELECT COUNT(*) FROM shared_expenses WHERE dirty = 1) + (SELECT COUNT(*) FROM shared_settlements WHERE dirty = "
    "1) AS n";

// For queries that always give a row, such as COUNT: the result of executeStep is not looked at,
// and reading a column without a row throws.
std::int64_t scalar(SQLite::Database& c, const std::string& sql, const std::vector<Value>& params = {}) {
    SQLite::Statement statement(c, sql);
    platform::sql::bindAll(statement, params);
    statement.executeStep();
    return statement.getColumn(0).getInt64();
}

// Does not look at deleted_at, so a soft-deleted row is found too.
template <class R>
std::optional<R> byUlid(SQLite::Database& c, const platform::sql::TableOf<R>& table, const std::string& ulid) {
    return platform::sql::queryOne(c, table, "SELECT * FROM " + table.name() + " WHERE ulid = ?", {Value(ulid)});
}

template <class R>
void deleteByUlid(SQLite::Database& c, const platform::sql::TableOf<R>& table, const std::string& ulid) {
    platform::sql::remove(c, table, {Value(ulid)});
}

// `from` is the version the file has, and each block adds what older versions lack. A file at 3
// runs the blocks for 4, 5, 6 and 7 and skips those for 3 and 2; a file at 1 runs all of them.
void upgrade(SQLite::Database& c, int from) {
    using platform::sql::addColumnOnce;
    using platform::sql::createTable;
    // The order is the historical one, not numeric; every step is safe to run again.
    if (from < 4) {
        // These tables are created in their present form, which already has the columns later
        // blocks add; addColumnOnce in those blocks then leaves them alone.
        for (const auto* table : tables::shared()) createTable(c, *table);
    }
    if (from < 5) {
        addColumnOnce(c, tables::accounts, "system");
        addColumnOnce(c, tables::transactions, "split_ulid");
        addColumnOnce(c, tables::transactions, "split_part");
        addColumnOnce(c, tables::sharedExpenses, "split_how");
        addColumnOnce(c, tables::sharedExpenses, "split_input");
        addColumnOnce(c, tables::sharedExpenses, "split_ulid");
        addColumnOnce(c, tables::sharedSettlements, "pending_ledger_account_ulid");
    }
    if (from < 6) addColumnOnce(c, tables::transactions, "paid_by_name");
    if (from < 7) addColumnOnce(c, tables::sharedExpenses, "payers");
    if (from < 3) {
        createTable(c, tables::transactionItems);
        // Tested for presence too, so a retried upgrade cannot trip over its own work.
        addColumnOnce(c, tables::transactions, "has_image");
        addColumnOnce(c, tables::transactions, "pending_image_path");
        addColumnOnce(c, tables::transactions, "pending_image_removal");
    }
    // ulids are compared as text, so lower-case ones would miss their upper-case partners. The
    // references change together with the ids they point to; a NULL reference stays NULL.
    if (from < 2) {
        c.exec("UPDATE accounts SET ulid = UPPER(ulid)");
        c.exec("UPDATE categories SET ulid = UPPER(ulid)");
        c.exec(
            "UPDATE transactions SET ulid = UPPER(ulid), account_ulid = UPPER(account_ulid), dest_account_ulid = "
            "UPPER(dest_account_ulid), category_ulid = UPPER(category_ulid)");
    }
}

void createAll(SQLite::Database& c) {
    for (const auto* table : tables::all()) platform::sql::createTable(c, *table);
}

// Has to name the same six tables kDirtyCount counts; one missing here would leave watchDirtyCount
// with an old number after a write to it.
platform::sql::TableSet dirtyCountTables() {
    return {tables::accounts.name(),         tables::categories.name(),     tables::transactions.name(),
            tables::sharedCategories.name(), tables::sharedExpenses.name(), tables::sharedSettlements.name()};
}

platform::sql::TableSet everyTable() {
    platform::sql::TableSet out;
    for (const auto* table : tables::all()) out.insert(table->name());
    return out;
}

// Worker functions passed by pointer: coroutines hand them values, never captures.

void upsertOn(SQLite::Database& c, const platform::sql::Companion& record) { platform::sql::upsert(c, record); }

void replaceItemsOn(SQLite::Database& c, const std::string& ulid, const std::vector<TransactionItemsCompanion>& items) {
    ledger::replaceItems(c, ulid, items);
}

void purgeAccountOn(SQLite::Database& c, const std::string& ulid) { deleteByUlid(c, tables::accounts, ulid); }
void purgeCategoryOn(SQLite::Database& c, const std::string& ulid) { deleteByUlid(c, tables::categories, ulid); }
void purgeTransactionOn(SQLite::Database& c, const std::string& ulid) { deleteByUlid(c, tables::transactions, ulid); }

void purgeItemsOn(SQLite::Database& c, const std::string& ulid) {
    SQLite::Statement statement(c, "DELETE FROM transaction_items WHERE transaction_ulid = ?");
    statement.bind(1, ulid);
    statement.exec();
}

void updateOn(SQLite::Database& c, const platform::sql::Companion& changes, const std::string& ulid) {
    platform::sql::update(c, changes, {Value(ulid)});
}

// Only the image that was sent (a path, or a removal when none): a photo picked, replaced or
// removed while it was on its way stays pending. `serverHasImage` is what the server holds
// when the image (or removal) went up; none when it was not sent and nothing changed there.
bool clearPendingImageOn(SQLite::Database& c, const std::string& ulid, const std::optional<std::string>& sentPath,
                         const std::optional<bool>& serverHasImage) {
    // Matches only while the row still waits for what was sent. The path is compared with `IS ?`
    // because a removal binds NULL, and `= NULL` matches no row. IFNULL keeps has_image as it is
    // when `serverHasImage` is none.
    SQLite::Statement statement(c,
                                "UPDATE transactions SET has_image = IFNULL(?, has_image), pending_image_path = NULL, "
                                "pending_image_removal = 0 WHERE ulid = ? AND pending_image_path IS ? AND "
                                "pending_image_removal = ?");
    if (serverHasImage) {
        statement.bind(1, *serverHasImage ? 1 : 0);
    } else {
        statement.bind(1);
    }
    statement.bind(2, ulid);
    if (sentPath) {
        statement.bind(3, *sentPath);
    } else {
        statement.bind(3);
    }
    // A sent path goes with flag 0 and a sent removal with flag 1, so a removal asked for while a
    // photo was on its way is not cleared by that photo.
    statement.bind(4, sentPath ? 0 : 1);
    if (statement.exec() > 0) return true;
    if (!serverHasImage) return false;
    // Another image was asked for meanwhile and stays pending; the row still learns what the
    // server holds now, and an image that went up after the user removed it goes again.
    SQLite::Statement learn(c,
                            "UPDATE transactions SET has_image = ?1, pending_image_removal = (pending_image_removal = 1 "
                            "OR (?1 = 1 AND pending_image_path IS NULL)) WHERE ulid = ?2");
    // SQLite computes the new values from the row as it was. Say "a.jpg" went up (?1 = 1) and the
    // removal flag is 0: if "b.jpg" waits now, the flag becomes 0 OR (1 AND 0) = 0 and "b.jpg"
    // stays pending; if no path waits, it becomes 0 OR (1 AND 1) = 1, a pending removal.
    learn.bind(1, *serverHasImage ? 1 : 0);
    learn.bind(2, ulid);
    learn.exec();
    return false;
}

// Drops unsynced rows as well, so nothing dirty or pending survives. Items go before transactions,
// and those before the categories and accounts they refer to.
void clearAllOn(SQLite::Database& c) {
    platform::sql::clearSyncState(c);
    for (const auto* table : tables::shared()) c.exec("DELETE FROM " + table->name());
    // The tables have different types and an initializer list needs one, hence the casts to the
    // common base.
    for (const auto* table : {static_cast<const platform::sql::Table*>(&tables::transactionItems),
                              static_cast<const platform::sql::Table*>(&tables::transactions),
                              static_cast<const platform::sql::Table*>(&tables::categories),
                              static_cast<const platform::sql::Table*>(&tables::accounts)}) {
        c.exec("DELETE FROM " + table->name());
    }
}

void writeSyncValueOn(SQLite::Database& c, const std::string& key, const std::string& value) {
    platform::sql::writeSyncState(c, key, value);
}

// While the marker row is present, the sync values have not been taken over into this database
// yet.
bool syncValuesInPreferencesOn(SQLite::Database& c) {
    return platform::sql::readSyncState(c, platform::sql::kSyncStateFromPreferences).has_value();
}

// Works once: without the marker it returns false and leaves the stored values as they are. The
// marker is cleared in the same transaction that writes the values, so an interrupted take-over
// finds it still there and can be repeated.
bool takeOverSyncValuesOn(SQLite::Database& c, const std::map<std::string, std::string>& values) {
    if (!syncValuesInPreferencesOn(c)) return false;
    for (const auto& [key, value] : values) platform::sql::writeSyncState(c, key, value);
    platform::sql::writeSyncState(c, platform::sql::kSyncStateFromPreferences, std::nullopt);
    return true;
}

std::vector<AccountRow> allAccountsOn(SQLite::Database& c) { return platform::sql::query(c, tables::accounts, kAllAccounts); }
std::vector<CategoryRow> allCategoriesOn(SQLite::Database& c) {
    return platform::sql::query(c, tables::categories, kAllCategories);
}

// Soft-deleted rows are not filtered out, so a dirty deletion is listed too. Transactions use the
// same condition as kDirtyCount, which brings in a clean row with a waiting photo. Shared rows are
// counted there but not listed here.
PendingChanges pendingChangesOn(SQLite::Database& c) {
    PendingChanges out;
    out.accounts = platform::sql::query(c, tables::accounts, "SELECT * FROM accounts WHERE dirty = 1");
    out.categories = platform::sql::query(c, tables::categories, "SELECT * FROM categories WHERE dirty = 1");
    out.transactions =
        platform::sql::query(c, tables::transactions, "SELECT * FROM transactions WHERE " + kUnsyncedTransaction);
    return out;
}

std::optional<TransactionRow> transactionForSplitOn(SQLite::Database& c, const std::string& splitUlid) {
    return platform::sql::queryOne(c, tables::transactions, kLiveForSplit, {Value(splitUlid)});
}

// More than one live transaction can carry the same split_ulid. The "share" row wins wherever it
// stands in ulid order, then the "owe" row: rows ordered owe, share give share. Rows of another
// part are not returned.
std::optional<TransactionRow> splitItemRowOn(SQLite::Database& c, const std::string& splitUlid) {
    const auto rows = platform::sql::query(c, tables::transactions, kLiveForSplit, {Value(splitUlid)});
    for (const char* part : {"share", "owe"}) {
        for (const auto& row : rows) {
            if (row.splitPart == part) return row;
        }
    }
    return std::nullopt;
}

}  // namespace

// Shared-group bundle.

std::vector<SharedMemberRow> SharedGroupBundle::activeMembers() const {
    std::vector<SharedMemberRow> out;
    for (const auto& row : members) {
        if (row.status == "active") out.push_back(row);
    }
    return out;
}

std::vector<SharedCategoryRow> SharedGroupBundle::liveCategories() const {
    std::vector<SharedCategoryRow> out;
    for (const auto& row : categories) {
        if (!row.deletedAt) out.push_back(row);
    }
    return out;
}

// Looks at members of any status. The pointer leads into `members` and holds only while the bundle
// lives and that vector is unchanged.
const SharedMemberRow* SharedGroupBundle::member(const std::string& ulid) const {
    for (const auto& row : members) {
        if (row.ulid == ulid) return &row;
    }
    return nullptr;
}

// Payers.

std::optional<std::string> encodePayers(const PayersMap& payers) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [member, amount] : payers) {
        if (amount != 0) object[member] = amount;
    }
    // Payers are stored only when at least two have an amount: {A: 300, B: 200} becomes text,
    // while {A: 500, B: 0} loses B and gives none. The result alone does not tell one payer from
    // no payer.
    if (object.size() < 2) return std::nullopt;
    return object.dump();
}

// Bad text is not an error: anything that is not a JSON object gives an empty map, and an entry
// whose value is no usable number is left out while the others stay.
PayersMap decodePayers(const std::optional<std::string>& text) {
    PayersMap out;
    if (!text || text->empty()) return out;
    const auto json = platform::json::readOrdered(*text);
    if (json.is_discarded() || !json.is_object()) return out;
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    for (const auto& [member, value] : json.items()) {
        // Asked first because is_number_integer is also true for unsigned values. Without the
        // limit below, 18446744073709551615 would turn into -1.
        if (value.is_number_unsigned()) {
            const auto amount = value.get<std::uint64_t>();
            if (amount <= static_cast<std::uint64_t>(kMax)) out.insertOrAssign(member, static_cast<std::int64_t>(amount));
        } else if (value.is_number_integer()) {
            out.insertOrAssign(member, value.get<std::int64_t>());
        } else if (value.is_number_float()) {
            // The fraction is cut towards zero: 12.9 gives 12 and -12.9 gives -12.
            const double amount = std::trunc(value.get<double>());
            // Outside the integer range the cast would be undefined; such a value is no amount.
            if (std::isfinite(amount) && amount >= -9.2e18 && amount <= 9.2e18) {
                out.insertOrAssign(member, static_cast<std::int64_t>(amount));
            }
        }
    }
    return out;
}

// Times.

DateTime localNow() {
    return DateTime::local(std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

// Floors the wall time, not the instant, so the day is the one on the local clock: 23:40 becomes
// 00:00 of that same day.
DateTime dayStart(const DateTime& when) {
    return DateTime::fromLocalTime(date::floor<date::days>(when.wallTime()));
}

// Standalone file.

std::string resolveDatabasePath(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path target = fs::path(folder) / kDatabaseFileName;
    const fs::path legacy = fs::path(folder) / kLegacyDatabaseFileName;
    // A file under the new name ends the search, and an old one beside it is left alone.
    if (fs::exists(target)) return target.string();
    if (fs::exists(legacy)) {
        // The main file moves last: once it has moved, the next open takes the new name.
        for (const char* suffix : {"-journal", "-shm", "-wal", ""}) {
            // SQLite finds the journal and the -wal by the main file's name, so they have to move
            // along, or changes held only there would be lost. If the loop stops halfway, the
            // target is still missing and the next call moves the rest.
            const fs::path from = legacy.string() + suffix;
            if (fs::exists(from)) fs::rename(from, target.string() + suffix);
        }
    }
    return target.string();
}

std::unique_ptr<AppDatabase> AppDatabase::openStandalone(const std::string& documentsFolder) {
    // Once per process: setting the global again while a connection is open could pull the path
    // away under SQLite.
    static std::once_flag tempFolder;
    std::call_once(tempFolder, [] {
        // SQLite owns this global; it must come from sqlite3_mprintf and be set before any open.
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::tempPath().toUtf8().constData());
    });
    return std::make_unique<AppDatabase>(resolveDatabasePath(documentsFolder));
}

// Statements.

namespace ledger {

std::optional<AccountRow> accountByUlid(SQLite::Database& c, const std::string& ulid) {
    return byUlid(c, tables::accounts, ulid);
}
std::optional<CategoryRow> categoryByUlid(SQLite::Database& c, const std::string& ulid) {
    return byUlid(c, tables::categories, ulid);
}
std::optional<TransactionRow> transactionByUlid(SQLite::Database& c, const std::string& ulid) {
    return byUlid(c, tables::transactions, ulid);
}

std::vector<TransactionRow> transactionsBetween(SQLite::Database& c, const std::optional<DateTime>& from,
                                                const std::optional<DateTime>& to) {
    // Each bound is optional and adds its text and its parameter together, which keeps the
    // placeholders and params in step. Both ends are inclusive: the same day given as `from` and
    // `to` selects that one day.
    std::string sql = "SELECT * FROM transactions WHERE deleted_at IS NULL";
    std::vector<Value> params;
    // Bounds are written in the stored form, so the text comparison orders by day.
    if (from) {
        sql += " AND occurred_on >= ?";
        params.emplace_back(dayStart(*from));
    }
    if (to) {
        sql += " AND occurred_on <= ?";
        params.emplace_back(dayStart(*to));
    }
    sql += " ORDER BY occurred_on DESC, ulid DESC";
    return platform::sql::query(c, tables::transactions, sql, params);
}

std::vector<TransactionItemRow> itemsFor(SQLite::Database& c, const std::string& transactionUlid) {
    return platform::sql::query(c, tables::transactionItems, kItemsFor, {Value(transactionUlid)});
}

// Deleting and inserting belong together, so this needs a surrounding transaction, as
// AppDatabase::replaceItems gives it; a failed insert would otherwise leave the transaction
// without items. The items are inserted as given, so each must already carry `transactionUlid`
// itself.
void replaceItems(SQLite::Database& c, const std::string& transactionUlid,
                  const std::vector<TransactionItemsCompanion>& items) {
    purgeItemsOn(c, transactionUlid);
    if (items.empty()) return;
    const std::vector<platform::sql::Companion> records(items.begin(), items.end());
    platform::sql::insertAll(c, records);
}

// A transaction with two accounts counts for both of them, but once for each, as the two tests are
// joined with OR. Soft-deleted ones are left out.
std::int64_t countTransactionsForAccount(SQLite::Database& c, const std::string& accountUlid) {
    return scalar(c,
                  "SELECT COUNT(*) FROM transactions WHERE deleted_at IS NULL AND (account_ulid = ? OR "
                  "dest_account_ulid = ?)",
                  {Value(accountUlid), Value(accountUlid)});
}

}  // namespace ledger

// The database.

AppDatabase::AppDatabase(std::string path)
    : _db(std::make_unique<platform::sql::Database>(std::move(path), &AppDatabase::openSchema)) {}

void AppDatabase::openSchema(SQLite::Database& c) {
    // A file from a newer build opens as it is (its version stays); only a damaged one is
    // refused untouched.
    const platform::sql::Migration migration{schemaVersion, &createAll, &upgrade};
    platform::sql::openOrRefuse(c, std::numeric_limits<int>::max(), [&migration](SQLite::Database& db) {
        if (platform::sql::userVersion(db) > schemaVersion) return;
        // Asked before migrate, which creates the accounts table in a new file: afterwards the
        // answer would be yes either way, and ensureSyncState could not be told whether the ledger
        // was there before.
        const bool existed = db.tableExists(tables::accounts.name());
        platform::sql::migrate(db, migration);
        platform::sql::ensureSyncState(db, existed);
    });
}

QCoro::Task<std::vector<AccountRow>> AppDatabase::allAccounts() { co_return co_await _db->read(&allAccountsOn); }

QCoro::Task<std::vector<CategoryRow>> AppDatabase::allCategories() {
    co_return co_await _db->read(&allCategoriesOn);
}

// These coroutines take their arguments by value so that they own them while suspended; a
// reference could point to a string already gone.
QCoro::Task<std::vector<TransactionItemRow>> AppDatabase::itemsFor(std::string transactionUlid) {
    co_return co_await _db->read(&ledger::itemsFor, transactionUlid);
}

QCoro::Task<std::optional<AccountRow>> AppDatabase::accountByUlid(std::string ulid) {
    co_return co_await _db->read(&ledger::accountByUlid, ulid);
}

QCoro::Task<std::optional<CategoryRow>> AppDatabase::categoryByUlid(std::string ulid) {
    co_return co_await _db->read(&ledger::categoryByUlid, ulid);
}

QCoro::Task<std::optional<TransactionRow>> AppDatabase::transactionByUlid(std::string ulid) {
    co_return co_await _db->read(&ledger::transactionByUlid, ulid);
}

QCoro::Task<PendingChanges> AppDatabase::pendingChanges() { co_return co_await _db->read(&pendingChangesOn); }

QCoro::Task<std::int64_t> AppDatabase::countTransactionsForAccount(std::string accountUlid) {
    co_return co_await _db->read(&ledger::countTransactionsForAccount, accountUlid);
}

QCoro::Task<std::optional<TransactionRow>> AppDatabase::transactionForSplit(std::string splitUlid) {
    co_return co_await _db->read(&transactionForSplitOn, splitUlid);
}

QCoro::Task<std::optional<TransactionRow>> AppDatabase::splitItemRow(std::string splitUlid) {
    co_return co_await _db->read(&splitItemRowOn, splitUlid);
}

Watch<std::vector<AccountRow>> AppDatabase::watchAccounts(Listener<std::vector<AccountRow>> onResult,
                                                          ErrorListener onError) {
    return Watch<std::vector<AccountRow>>(
        *_db, {tables::accounts.name()},
        [](SQLite::Database& c) { return platform::sql::query(c, tables::accounts, kVisibleAccounts); },
        std::move(onResult), std::move(onError));
}

Watch<std::vector<CategoryRow>> AppDatabase::watchCategories(bool includeArchived,
                                                             Listener<std::vector<CategoryRow>> onResult,
                                                             ErrorListener onError) {
    // Binds to one of two constants that live as long as the program, so the lambda may hold the
    // reference after this function has returned.
    const std::string& sql = includeArchived ? kLiveCategories : kActiveCategories;
    return Watch<std::vector<CategoryRow>>(
        *_db, {tables::categories.name()},
        [&sql](SQLite::Database& c) { return platform::sql::query(c, tables::categories, sql); },
        std::move(onResult), std::move(onError));
}

Watch<std::vector<TransactionRow>> AppDatabase::watchTransactions(std::optional<DateTime> from,
                                                                  std::optional<DateTime> to,
                                                                  Listener<std::vector<TransactionRow>> onResult,
                                                                  ErrorListener onError) {
    // `from` and `to` are captured by value, because the query can run again after later writes,
    // when this call has long returned.
    return Watch<std::vector<TransactionRow>>(
        *_db, {tables::transactions.name()},
        [from, to](SQLite::Database& c) { return ledger::transactionsBetween(c, from, to); }, std::move(onResult),
        std::move(onError));
}

Watch<std::vector<TransactionItemRow>> AppDatabase::watchAllItems(Listener<std::vector<TransactionItemRow>> onResult,
                                                                  ErrorListener onError) {
    return Watch<std::vector<TransactionItemRow>>(
        *_db, {tables::transactionItems.name()},
        [](SQLite::Database& c) { return platform::sql::query(c, tables::transactionItems, kAllItems); },
        std::move(onResult), std::move(onError));
}

Watch<std::int64_t> AppDatabase::watchDirtyCount(Listener<std::int64_t> onResult, ErrorListener onError) {
    return Watch<std::int64_t>(
        *_db, dirtyCountTables(), [](SQLite::Database& c) { return scalar(c, kDirtyCount); }, std::move(onResult),
        std::move(onError));
}

// None of the three upserts sets the dirty flag itself: whether the row counts as unsynced depends
// on what the caller put in the record.
QCoro::Task<> AppDatabase::upsertAccount(AccountsCompanion record) {
    co_await _db->write({tables::accounts.name()}, &upsertOn, record);
}

QCoro::Task<> AppDatabase::upsertCategory(CategoriesCompanion record) {
    co_await _db->write({tables::categories.name()}, &upsertOn, record);
}

QCoro::Task<> AppDatabase::upsertTransaction(TransactionsCompanion record) {
    co_await _db->write({tables::transactions.name()}, &upsertOn, record);
}

QCoro::Task<> AppDatabase::replaceItems(std::string transactionUlid, std::vector<TransactionItemsCompanion> items) {
    co_await _db->transaction({tables::transactionItems.name()}, &replaceItemsOn, transactionUlid, items);
}

QCoro::Task<> AppDatabase::purgeAccount(std::string ulid) {
    co_await _db->write({tables::accounts.name()}, &purgeAccountOn, ulid);
}

QCoro::Task<> AppDatabase::purgeCategory(std::string ulid) {
    co_await _db->write({tables::categories.name()}, &purgeCategoryOn, ulid);
}

// Works on the transactions table alone; the items of that transaction are deleted with
// purgeItemsFor.
QCoro::Task<> AppDatabase::purgeTransaction(std::string ulid) {
    co_await _db->write({tables::transactions.name()}, &purgeTransactionOn, ulid);
}

QCoro::Task<> AppDatabase::purgeItemsFor(std::string transactionUlid) {
    co_await _db->write({tables::transactionItems.name()}, &purgeItemsOn, transactionUlid);
}

QCoro::Task<> AppDatabase::markAccountClean(std::string ulid) {
    const platform::sql::Companion changes = tables::accounts.companion().set(&AccountRow::dirty, false);
    co_await _db->write({tables::accounts.name()}, &updateOn, changes, ulid);
}

QCoro::Task<> AppDatabase::markCategoryClean(std::string ulid) {
    const platform::sql::Companion changes = tables::categories.companion().set(&CategoryRow::dirty, false);
    co_await _db->write({tables::categories.name()}, &updateOn, changes, ulid);
}

// Clears dirty only. A photo or removal still waiting keeps the row in pendingChanges and in the
// dirty count until clearPendingImage settles it.
QCoro::Task<> AppDatabase::markTransactionClean(std::string ulid) {
    const platform::sql::Companion changes = tables::transactions.companion().set(&TransactionRow::dirty, false);
    co_await _db->write({tables::transactions.name()}, &updateOn, changes, ulid);
}

// Undoes a soft delete and clears dirty in one update, so the account is back without being listed
// as unsynced.
QCoro::Task<> AppDatabase::restoreAccount(std::string ulid) {
    const platform::sql::Companion changes =
        tables::accounts.companion().set(&AccountRow::dirty, false).setNull(&AccountRow::deletedAt);
    co_await _db->write({tables::accounts.name()}, &updateOn, changes, ulid);
}

// True only when what was sent was still what the row waited for. False covers a request that
// changed meanwhile and a missing row alike.
QCoro::Task<bool> AppDatabase::clearPendingImage(std::string transactionUlid, std::optional<std::string> sentPath,
                                                 std::optional<bool> serverHasImage) {
    co_return co_await _db->write({tables::transactions.name()}, &clearPendingImageOn, transactionUlid, sentPath,
                                  serverHasImage);
}

QCoro::Task<> AppDatabase::clearAll() { co_await _db->transaction(everyTable(), &clearAllOn); }

QCoro::Task<std::optional<std::string>> AppDatabase::syncValue(std::string key) {
    return _db->read(&platform::sql::readSyncState, std::move(key));
}

// Names no table, so no write gives it a reason to run again: the listener gets the value of one
// read.
Watch<std::optional<std::string>> AppDatabase::readSyncValueOnce(std::string key,
                                                                 Listener<std::optional<std::string>> onResult,
                                                                 ErrorListener onError) {
    return Watch<std::optional<std::string>>(
        *_db, {}, [key](SQLite::Database& c) { return platform::sql::readSyncState(c, key); }, std::move(onResult),
        std::move(onError));
}

QCoro::Task<> AppDatabase::setSyncValue(std::string key, std::string value) {
    return _db->write({}, &writeSyncValueOn, std::move(key), std::move(value));
}

QCoro::Task<bool> AppDatabase::syncValuesInPreferences() {
    return _db->read(&syncValuesInPreferencesOn);
}

QCoro::Task<bool> AppDatabase::takeOverSyncValues(std::map<std::string, std::string> values) {
    return _db->transaction({}, &takeOverSyncValuesOn, std::move(values));
}

}  // namespace budget
