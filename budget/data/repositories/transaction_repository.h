#pragma once
// Local writes to the ledger's transactions and their receipt items: checked against the
// transaction rules and the item rules, written together in one transaction, left dirty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"
#include "budget/data/repositories/database_handle.h"
#include "budget/domain/transaction_rules.h"

namespace budget {

// One receipt item as the form gives it.
struct SubItemInput {
    std::optional<std::string> ulid;  // set for an item that already exists
    std::string name;
    std::int64_t amountMinor = 0;
};

class TransactionRepository {
public:
    explicit TransactionRepository(AppDatabase& db) : _db(db) {}

    // Throws TxnRuleViolation for a broken rule; nothing is written then. The day of
    // `occurredOn` is stored as its local midnight. Answers the new ulid.
    // The checks `create` makes before it writes (folio, category, amount, items), without
    // writing: throws what `create` would throw.
    QCoro::Task<> checkCreate(std::string accountUlid, std::int64_t amountMinor,
                              std::optional<std::string> categoryUlid, TxnType type,
                              std::vector<SubItemInput> items = {});
    QCoro::Task<std::string> create(std::string accountUlid, std::int64_t amountMinor,
                                    std::optional<std::string> categoryUlid, std::string currency,
                                    std::optional<std::string> note, DateTime occurredOn, TxnType type,
                                    std::optional<std::string> destAccountUlid = std::nullopt,
                                    std::vector<SubItemInput> items = {},
                                    std::optional<std::string> pendingImagePath = std::nullopt);
    // Replaces the items with `items` (none removes them all). Without a currency the
    // stored one stays. Throws StateError for an unknown ulid.
    QCoro::Task<> update(std::string ulid, std::string accountUlid, std::int64_t amountMinor,
                         std::optional<std::string> categoryUlid, std::optional<std::string> destAccountUlid,
                         std::optional<std::string> note, DateTime occurredOn, TxnType type,
                         std::optional<std::string> currency = std::nullopt, std::vector<SubItemInput> items = {});
    // Marks a picked receipt image for upload.
    QCoro::Task<> attachImage(std::string ulid, std::string path);
    // Drops a pending upload and asks for removal when the server holds an image or a
    // pending upload may have reached it; an unknown ulid does nothing.
    QCoro::Task<> removeImage(std::string ulid);
    QCoro::Task<> softDelete(std::string ulid);

    // The live row, or none.
    QCoro::Task<std::optional<TransactionRow>> find(std::string ulid);
    QCoro::Task<std::vector<TransactionItemRow>> items(std::string transactionUlid);
    // Live transactions between the days, of `type` when given, whose note contains
    // `query` case-insensitively when it is not blank.
    Watch<std::vector<TransactionRow>> watch(Listener<std::vector<TransactionRow>> onResult,
                                             std::optional<DateTime> from = std::nullopt,
                                             std::optional<DateTime> to = std::nullopt,
                                             std::optional<TxnType> type = std::nullopt,
                                             std::optional<std::string> query = std::nullopt,
                                             ErrorListener onError = {});
    // Ends the writes in flight (sign-out); they write nothing afterwards.
    void cancel() { _db.cancel(); }

private:
    DatabaseLife _db;
};

}  // namespace budget
