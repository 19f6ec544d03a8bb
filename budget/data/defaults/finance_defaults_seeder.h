#pragma once
// Fills an empty ledger with the default categories and the cash folio.

#include <string>

#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"

namespace budget {

class FinanceDefaultsSeeder {
public:
    explicit FinanceDefaultsSeeder(AppDatabase& db) : _db(&db) {}

    // Writes the eleven categories and "Cash Wallet" (in `currency`) when no live folio
    // and no live category exist. The check is repeated inside the writing transaction,
    // so two seeders on one database write the defaults once.
    QCoro::Task<> ensureSeeded(std::string currency);

private:
    AppDatabase* _db;
};

}  // namespace budget
