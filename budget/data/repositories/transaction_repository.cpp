/*
 * Keeps the ledger's transactions and their receipt items in the local database. A create or an
 * update runs in two steps: a read job resolves the account, destination and category, the rules
 * are checked against those rows, and only then does one write job store the transaction with its
 * items. The functions in the unnamed namespace run inside those jobs and get the connection,
 * while the methods build the column changes and queue the jobs. Deleting only stamps a row, so
 * the lookups here filter on deleted_at.
 */
#include "budget/data/repositories/transaction_repository.h"

#include <QtCore/QString>

#include "budget/core/ulid.h"
#include "budget/data/repositories/edit_rule.h"
#include "platform/sql/value.h"

namespace budget {

namespace {

// Handed to patchRow by each patching job as the start of its message about a ulid it cannot find.
const std::string kUnknownTransaction = "Unknown transaction: ";
// validateItems spells this number and the next one out in its messages, so a new limit means a
// new text as well.
constexpr std::size_t kMaxItems = 50;
// Counted in UTF-16 units after trimming, so an emoji outside the basic plane takes two of the
// 120.
constexpr std::size_t kMaxItemName = 120;

// What the rules see: live rows only, so a deleted folio or category counts as missing.
struct Resolved {
    Resolved() = default;  // not an aggregate: it crosses a co_await
    std::optional<AccountRow> account;
    // At most one of dest and category is filled: dest for a transfer, category for the other
    // types.
    std::optional<AccountRow> dest;
    std::optional<CategoryRow> category;
};

std::optional<AccountRow> liveAccount(SQLite::Database& c, const std::string& ulid) {
    return platform::sql::queryOne(c, tables::accounts, "SELECT * FROM accounts WHERE ulid = ? AND deleted_at IS NULL",
                                   {platform::sql::Value(ulid)});
}

// Type decides which optional ulid is looked up; the other is ignored even when given. A ulid that
// finds no live row leaves its field empty, just as a ulid not given does, so the rules cannot
// tell the two apart.
Resolved resolveOn(SQLite::Database& c, const std::string& accountUlid, const std::optional<std::string>& destUlid,
                   const std::optional<std::string>& categoryUlid, TxnType type) {
    Resolved out;
    out.account = liveAccount(c, accountUlid);
    if (type == TxnType::transfer) {
        if (destUlid) out.dest = liveAccount(c, *destUlid);
    } else if (categoryUlid) {
        out.category = platform::sql::queryOne(c, tables::categories,
                                               "SELECT * FROM categories WHERE ulid = ? AND deleted_at IS NULL",
                                               {platform::sql::Value(*categoryUlid)});
    }
    return out;
}

// Unicode white space, as the form's text fields see it.
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// Throws at the first broken rule. No items passes for every type; a transfer with even one item
// is refused before the items themselves are looked at. Each violation is tied to the amount
// field.
void validateItems(TxnType type, const std::vector<SubItemInput>& items) {
    if (items.empty()) return;
    if (type == TxnType::transfer) throw TxnRuleViolation(TxnField::amount, "Transfers cannot be itemised.");
    if (items.size() > kMaxItems) throw TxnRuleViolation(TxnField::amount, "Up to 50 items.");
    for (const auto& item : items) {
        const std::string name = trimmed(item.name);
        // Measured on the trimmed text: a name of blanks has length 0 and is refused, 120 units
        // pass and 121 do not.
        const std::size_t length = platform::sql::utf16Length(name);
        if (length == 0 || length > kMaxItemName) {
            throw TxnRuleViolation(TxnField::amount, "Every item needs a name (up to 120 characters).");
        }
        // Zero is refused as well as a negative amount, and zero is what an item has when its
        // amount was never set.
        if (item.amountMinor <= 0) throw TxnRuleViolation(TxnField::amount, "Enter an amount for \"" + name + "\".");
    }
}

// Expects items that passed validateItems. The place in the list becomes the stored position, so
// the caller's order is the order kept: three items get 0, 1 and 2.
std::vector<TransactionItemsCompanion> itemRows(const std::string& transactionUlid,
                                                const std::vector<SubItemInput>& items) {
    std::vector<TransactionItemsCompanion> rows;
    rows.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        TransactionItemsCompanion row = tables::transactionItems.companion();
        // An item that already exists keeps its ulid through an edit; only a new one gets a fresh
        // ulid. The name is trimmed again because validateItems trimmed its own copy.
        row.set(&TransactionItemRow::ulid, item.ulid ? canonicalUlid(*item.ulid) : newUlid())
            .set(&TransactionItemRow::transactionUlid, transactionUlid)
            .set(&TransactionItemRow::name, trimmed(item.name))
            .set(&TransactionItemRow::amountMinor, item.amountMinor)
            .set(&TransactionItemRow::position, static_cast<std::int64_t>(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The one spelling of a type in the table: create and update store it, and watch compares stored
// rows with it.
std::string typeName(TxnType type) { return std::string(TxnTypeName::name(type)); }

// Runs inside one transaction, so the row and its items are stored together or not at all.
void createOn(SQLite::Database& c, const TransactionsCompanion& row,
              const std::vector<TransactionItemsCompanion>& items) {
    platform::sql::insert(c, row);
    // A new ulid has no items to replace; skipping the delete spares a scan of the
    // unindexed items table on every save.
    if (!items.empty()) platform::sql::insertAll(c, std::vector<platform::sql::Companion>(items.begin(), items.end()));
}

// The row is patched before its items are replaced, so an unknown ulid stops the job before an
// item is touched.
void updateOn(SQLite::Database& c, const TransactionsCompanion& changes, const std::string& ulid, const DateTime& now,
              const std::vector<TransactionItemsCompanion>& items) {
    patchRow(c, changes, ulid, kUnknownTransaction, now);
    ledger::replaceItems(c, ulid, items);
}

// For changes that leave the items alone: attaching an image and soft deletion.
void patchOn(SQLite::Database& c, const TransactionsCompanion& changes, const std::string& ulid, const DateTime& now) {
    patchRow(c, changes, ulid, kUnknownTransaction, now);
}

// Reads the row in the same job that patches it, so the choice below rests on the row as it is
// when written.
void removeImageOn(SQLite::Database& c, const std::string& ulid, const DateTime& now) {
    const auto row = ledger::transactionByUlid(c, ulid);
    // Leaving here keeps an unknown ulid away from patchRow, which would report it as an error.
    if (!row) return;
    TransactionsCompanion changes = tables::transactions.companion();
    // Removal is asked for when the server holds an image or may: a pending upload whose
    // answer never came may have gone up. A removal that finds nothing there is done.
    changes.setNull(&TransactionRow::pendingImagePath)
        .set(&TransactionRow::pendingImageRemoval, row->hasImage || row->pendingImagePath.has_value());
    patchRow(c, changes, ulid, kUnknownTransaction, now);
}

std::optional<TransactionRow> findOn(SQLite::Database& c, const std::string& ulid) {
    return platform::sql::queryOne(c, tables::transactions,
                                   "SELECT * FROM transactions WHERE ulid = ? AND deleted_at IS NULL",
                                   {platform::sql::Value(ulid)});
}

}  // namespace

// Parameters are taken by value, here and in the other coroutines, because the body goes on after
// a suspension, when a caller's temporaries would be gone.
QCoro::Task<> TransactionRepository::checkCreate(std::string accountUlid, std::int64_t amountMinor,
                                                std::optional<std::string> categoryUlid, TxnType type,
                                                std::vector<SubItemInput> items) {
    const DatabaseHandle db = _db.handle();
    const std::optional<std::string> noDest;
    const Resolved resolved = co_await db->connection().read(&resolveOn, accountUlid, noDest, categoryUlid, type);
    TransactionRules::validate(resolved.account, amountMinor, resolved.category, resolved.dest, type);
    validateItems(type, items);
}

// The rules run between the read and the write, so a violation leaves the database as it was. The
// ulid is made here rather than in the job, because the item rows need it before anything is
// stored.
QCoro::Task<std::string> TransactionRepository::create(std::string accountUlid, std::int64_t amountMinor,
                                                       std::optional<std::string> categoryUlid, std::string currency,
                                                       std::optional<std::string> note, DateTime occurredOn,
                                                       TxnType type, std::optional<std::string> destAccountUlid,
                                                       std::vector<SubItemInput> items,
                                                       std::optional<std::string> pendingImagePath) {
    const DatabaseHandle db = _db.handle();
    const Resolved resolved =
        co_await db->connection().read(&resolveOn, accountUlid, destAccountUlid, categoryUlid, type);
    TransactionRules::validate(resolved.account, amountMinor, resolved.category, resolved.dest, type);
    validateItems(type, items);

    const std::string ulid = newUlid();
    TransactionsCompanion row = tables::transactions.companion();
    row.set(&TransactionRow::ulid, ulid)
        .set(&TransactionRow::accountUlid, accountUlid)
        .set(&TransactionRow::type, typeName(type))
        .set(&TransactionRow::amountMinor, amountMinor)
        .set(&TransactionRow::currency, currency)
        .set(&TransactionRow::occurredOn, dayStart(occurredOn))
        .set(&TransactionRow::note, note)
        .set(&TransactionRow::hasImage, false)
        .set(&TransactionRow::pendingImagePath, pendingImagePath)
        .set(&TransactionRow::updatedAt, localNow())
        .set(&TransactionRow::version, std::int64_t{1})
        .set(&TransactionRow::dirty, true);
    // The rows found, not the texts passed, are what is linked.
    if (resolved.dest) row.set(&TransactionRow::destAccountUlid, resolved.dest->ulid);
    // A category passed with a transfer never gets this far, since resolveOn did not look it up.
    if (resolved.category) row.set(&TransactionRow::categoryUlid, resolved.category->ulid);
    const auto itemRecords = itemRows(ulid, items);  // a transfer has none: the item rules refused any
    co_await db->connection().transaction({tables::transactions.name(), tables::transactionItems.name()}, &createOn,
                                           row, itemRecords);
    co_return ulid;
}

// Applies the same checks as create, then patches only the columns set below. The image columns
// are not among them, so an edit does not disturb a pending upload or removal.
QCoro::Task<> TransactionRepository::update(std::string ulid, std::string accountUlid, std::int64_t amountMinor,
                                            std::optional<std::string> categoryUlid,
                                            std::optional<std::string> destAccountUlid, std::optional<std::string> note,
                                            DateTime occurredOn, TxnType type, std::optional<std::string> currency,
                                            std::vector<SubItemInput> items) {
    const DatabaseHandle db = _db.handle();
    const Resolved resolved =
        co_await db->connection().read(&resolveOn, accountUlid, destAccountUlid, categoryUlid, type);
    TransactionRules::validate(resolved.account, amountMinor, resolved.category, resolved.dest, type);
    validateItems(type, items);

    TransactionsCompanion changes = tables::transactions.companion();
    changes.set(&TransactionRow::accountUlid, accountUlid)
        .set(&TransactionRow::type, typeName(type))
        .set(&TransactionRow::amountMinor, amountMinor)
        .set(&TransactionRow::occurredOn, dayStart(occurredOn))
        .set(&TransactionRow::note, note);
    // Both links are written even when empty, since a column left out of the patch would keep its
    // old value. Turning a transfer into an expense finds no dest, so the old destination is
    // cleared here, and the other way round the category goes.
    if (resolved.dest) {
        changes.set(&TransactionRow::destAccountUlid, resolved.dest->ulid);
    } else {
        changes.setNull(&TransactionRow::destAccountUlid);
    }
    if (resolved.category) {
        changes.set(&TransactionRow::categoryUlid, resolved.category->ulid);
    } else {
        changes.setNull(&TransactionRow::categoryUlid);
    }
    if (currency) changes.set(&TransactionRow::currency, *currency);
    const auto itemRecords = itemRows(ulid, items);
    const DateTime now = localNow();
    co_await db->connection().transaction({tables::transactions.name(), tables::transactionItems.name()}, &updateOn,
                                           changes, ulid, now, itemRecords);
}

// Picking a new image also withdraws an earlier request for removal, so the two requests never
// stand together on the row.
QCoro::Task<> TransactionRepository::attachImage(std::string ulid, std::string path) {
    TransactionsCompanion changes = tables::transactions.companion();
    changes.set(&TransactionRow::pendingImagePath, path).set(&TransactionRow::pendingImageRemoval, false);
    const DateTime now = localNow();
    co_await _db.handle()->connection().transaction({tables::transactions.name()}, &patchOn, changes, ulid, now);
}

QCoro::Task<> TransactionRepository::removeImage(std::string ulid) {
    const DateTime now = localNow();
    co_await _db.handle()->connection().transaction({tables::transactions.name()}, &removeImageOn, ulid, now);
}

// The row stays in the table with a deletion time, which hides it from find. Its items are not
// touched by this job.
QCoro::Task<> TransactionRepository::softDelete(std::string ulid) {
    TransactionsCompanion changes = tables::transactions.companion();
    const DateTime now = localNow();
    changes.set(&TransactionRow::deletedAt, now);
    co_await _db.handle()->connection().transaction({tables::transactions.name()}, &patchOn, changes, ulid, now);
}

QCoro::Task<std::optional<TransactionRow>> TransactionRepository::find(std::string ulid) {
    const DatabaseHandle db = _db.handle();
    co_return co_await db->connection().read(&findOn, ulid);
}

QCoro::Task<std::vector<TransactionItemRow>> TransactionRepository::items(std::string transactionUlid) {
    const DatabaseHandle db = _db.handle();
    co_return co_await db->itemsFor(std::move(transactionUlid));
}

// The type and the search text are brought into comparable form once, before the query runs. They
// are captured by value because the query belongs to the Watch and outlives this call.
Watch<std::vector<TransactionRow>> TransactionRepository::watch(Listener<std::vector<TransactionRow>> onResult,
                                                                std::optional<DateTime> from,
                                                                std::optional<DateTime> to,
                                                                std::optional<TxnType> type,
                                                                std::optional<std::string> query,
                                                                ErrorListener onError) {
    std::optional<std::string> typeText;
    if (type) typeText = typeName(*type);
    const QString needle = query ? QString::fromStdString(*query).trimmed().toLower() : QString();
    // Filtered on the worker, so the UI thread gets only the rows it shows.
    auto run = [from, to, typeText, needle](SQLite::Database& c) {
        auto rows = ledger::transactionsBetween(c, from, to);
        // True drops the row. A query of " Rent " becomes "rent" and keeps a note "Monthly RENT".
        // An empty needle keeps rows with no note too, while with a needle a missing note counts
        // as empty text and is dropped.
        std::erase_if(rows, [&](const TransactionRow& row) {
            if (typeText && row.type != *typeText) return true;
            if (needle.isEmpty()) return false;
            return !QString::fromStdString(row.note.value_or(std::string())).toLower().contains(needle);
        });
        return rows;
    };
    return Watch<std::vector<TransactionRow>>(_db.now().connection(), {tables::transactions.name()}, std::move(run),
                                              std::move(onResult), std::move(onError));
}

}  // namespace budget
