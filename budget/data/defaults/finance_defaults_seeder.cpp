/*
 * Gives a ledger without live categories or folios its starting rows. ensureSeeded looks first
 * with a plain read, builds the twelve rows outside the database, then hands them to seedOn, which
 * looks again inside the transaction before it inserts. The rows are marked dirty, so they count
 * as unsynced work from the start.
 */
#include "budget/data/defaults/finance_defaults_seeder.h"

#include <array>
#include <vector>

#include "budget/core/ulid.h"
#include "platform/sql/statements.h"

namespace budget {

namespace {

struct DefaultCategory {
    const char* name;
    const char* kind;
    const char* icon;
    const char* color;
};

// Position is the index.
constexpr std::array<DefaultCategory, 11> kCategories{{
    {"Food", "expense", "\U0001F35C", "#E5544B"},
    {"Transport", "expense", "\U0001F695", "#E0892F"},
    {"Shopping", "expense", "\U0001F6CD\uFE0F", "#C2569B"},
    {"Bills", "expense", "\U0001F9FE", "#6B7CFF"},
    {"Health", "expense", "\U0001F48A", "#3C9D63"},
    {"Entertainment", "expense", "\U0001F3AC", "#0EA5A4"},
    {"Rent", "expense", "\U0001F3E0", "#8B6CEF"},
    {"Gifts", "both", "\U0001F381", "#E5688A"},
    {"Salary", "income", "\U0001F4BC", "#3C9D63"},
    {"Freelance", "income", "\U0001F4BB", "#14B8A6"},
    {"Other", "both", "\U0001F516", "#7B8794"},
}};

// Archived rows count as data; soft-deleted ones do not.
bool hasAnyDataOn(SQLite::Database& c) {
    // Only these two tables are asked: transactions alone do not stop the seeding, and a ledger
    // whose categories and folios are all soft-deleted gets the defaults again.
    SQLite::Statement category(c, "SELECT 1 FROM categories WHERE deleted_at IS NULL LIMIT 1");
    if (category.executeStep()) return true;
    SQLite::Statement folio(c, "SELECT 1 FROM accounts WHERE deleted_at IS NULL LIMIT 1");
    return folio.executeStep();
}

// Another seeder may have written between the first look and this transaction; then `rows` is
// dropped unused.
void seedOn(SQLite::Database& c, const std::vector<platform::sql::Companion>& rows) {
    if (hasAnyDataOn(c)) return;
    platform::sql::insertAll(c, rows);
}

// All rows share one `now`, while each gets its own ulid. Nothing here depends on the database, so
// the rows can be built before the transaction, which stays short.
std::vector<platform::sql::Companion> defaultRows(const std::string& currency, const DateTime& now) {
    std::vector<platform::sql::Companion> rows;
    // The index is stored as position, so the order of kCategories is the order queries by
    // position return: Food is 0, Other is 10.
    for (std::size_t i = 0; i < kCategories.size(); ++i) {
        const auto& category = kCategories[i];
        rows.push_back(tables::categories.companion()
                           .set(&CategoryRow::ulid, newUlid())
                           .set(&CategoryRow::name, category.name)
                           .set(&CategoryRow::kind, category.kind)
                           .set(&CategoryRow::color, category.color)
                           .set(&CategoryRow::icon, category.icon)
                           .set(&CategoryRow::isDefault, true)
                           .set(&CategoryRow::archived, false)
                           .set(&CategoryRow::position, static_cast<std::int64_t>(i))
                           .set(&CategoryRow::updatedAt, now)
                           .set(&CategoryRow::version, std::int64_t{1})
                           .set(&CategoryRow::dirty, true));
    }
    // The currency is the only value chosen by the caller. Position 0 does not clash with Food's,
    // since folios are ordered among themselves.
    rows.push_back(tables::accounts.companion()
                       .set(&AccountRow::ulid, newUlid())
                       .set(&AccountRow::name, "Cash Wallet")
                       .set(&AccountRow::type, "cash")
                       .set(&AccountRow::startingBalanceMinor, std::int64_t{0})
                       .set(&AccountRow::currency, currency)
                       .set(&AccountRow::color, "#3C9D63")
                       .set(&AccountRow::icon, "\U0001F4B5")
                       .set(&AccountRow::tracked, false)
                       .set(&AccountRow::archived, false)
                       .set(&AccountRow::position, std::int64_t{0})
                       .setNull(&AccountRow::system)
                       .set(&AccountRow::updatedAt, now)
                       .set(&AccountRow::version, std::int64_t{1})
                       .set(&AccountRow::dirty, true));
    return rows;
}

}  // namespace

QCoro::Task<> FinanceDefaultsSeeder::ensureSeeded(std::string currency) {
    // Spares a ledger that is already filled the write transaction; the check in seedOn is the one
    // that counts.
    const bool seeded = co_await _db->connection().read(&hasAnyDataOn);
    if (seeded) co_return;
    const std::vector<platform::sql::Companion> rows = defaultRows(currency, localNow());
    co_await _db->connection().transaction({tables::categories.name(), tables::accounts.name()}, &seedOn, rows);
}

}  // namespace budget
