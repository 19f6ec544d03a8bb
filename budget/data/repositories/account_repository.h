#pragma once
// Local writes to the folios (the accounts table): each leaves the row dirty for the sync.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"
#include "budget/data/repositories/database_handle.h"

namespace budget {

class AccountRepository {
public:
    explicit AccountRepository(AppDatabase& db) : _db(db) {}

    // Stores the name as given (callers trim it); answers the new folio's ulid.
    QCoro::Task<std::string> create(std::string name, std::string type, std::string currency, std::string icon,
                                    std::int64_t startingBalanceMinor, bool tracked);
    // Without a starting balance (or tracked) the stored one stays. One write: a form's
    // rename and its tracking change land together or not at all.
    QCoro::Task<> update(std::string ulid, std::string name, std::string icon,
                         std::optional<std::int64_t> startingBalanceMinor = std::nullopt,
                         std::optional<bool> tracked = std::nullopt);
    QCoro::Task<> setTracked(std::string ulid, bool tracked);
    // Throws FolioInUseException while live transactions use the folio.
    QCoro::Task<> softDelete(std::string ulid);
    // Live transactions from or to the folio.
    QCoro::Task<std::int64_t> transactionCount(std::string ulid);
    // Live folios that are not archived.
    Watch<std::vector<AccountRow>> watch(Listener<std::vector<AccountRow>> onResult, ErrorListener onError = {});
    // Ends the writes in flight (sign-out); they write nothing afterwards.
    void cancel() { _db.cancel(); }

private:
    DatabaseLife _db;
};

}  // namespace budget
