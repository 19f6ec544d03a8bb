/*
 * Gives database tests a fixture, row builders and a schema to compare with. A test fills a form,
 * inserts it through the one database that db() hands out, and reads back with count() or text(),
 * which block until the worker has run the query. Watches report into a Recorder, and settle()
 * drains the worker before a test asserts that nothing more arrived. The builders refer to each
 * other only through the ids they are given, so rows that belong together need matching ids.
 * expectedSchema() and storedColumns() write a column in the same notation, so the two can be
 * compared as plain vectors.
 */
#pragma once
// Shared pieces of the budget database tests: a pinned time zone with a daylight-saving
// change, a fresh database per test, insert forms with plausible values, and a recorder
// for watches.

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SQLiteCpp/Statement.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/data/local/app_database.h"
#include "platform/sql/date_time.h"
#include "testkit/run_task.h"

namespace budgettest {

using budget::DateTime;
using testkit::runTask;

// The zone belongs to the date library's own database, so callers never free it. locate_zone
// throws when the machine's time zone data has no such entry.
inline const date::time_zone* berlin() { return date::locate_zone("Europe/Berlin"); }

// A wall-clock time in Berlin as a local date-time.
inline DateTime berlinAt(date::year_month_day day, std::chrono::minutes time = std::chrono::minutes{0}) {
    // Adds the time to local midnight, so it is a reading of the clock and not elapsed time: noon
    // on 30 March 2025 is 12:00 although only eleven hours have passed since midnight. Nothing
    // here names a zone; the one set in SetUp() is what makes local mean Berlin.
    return DateTime::fromLocalTime(platform::sql::LocalMicros{date::local_days{day}} + time);
}

// Collects what a watch emits.
template <class T>
struct Recorder {
    // Copies of the emitted values, in the order they arrived.
    std::vector<T> values;
    std::vector<std::exception_ptr> errors;

    // The callback holds a plain pointer to this recorder, so the recorder has to stay in place
    // and outlive the watch it was given to. The same goes for errorListener().
    budget::Listener<T> listener() {
        return [this](const T& value) { values.push_back(value); };
    }
    // Errors are kept apart from values and do not count for waitFor(), so a test that expects a
    // failure looks at `errors` itself.
    budget::ErrorListener errorListener() {
        return [this](std::exception_ptr error) { errors.push_back(error); };
    }
    // Waits for the n-th emission (1-based).
    bool waitFor(std::size_t count) {
        // Counts from the recorder's start, not from the call: waitFor(2) is met at once when two
        // values are already there. Extra emissions do no harm because of the >=.
        return testkit::waitUntil([&] { return values.size() >= count; });
    }
    // Needs at least one value, so wait first. The reference ends with the next emission, which
    // may move the vector's storage.
    const T& last() const { return values.back(); }
};

// Local time is Berlin's for every test; each test gets a fresh in-memory database.
class BudgetDbTest : public ::testing::Test {
protected:
    void SetUp() override { platform::sql::setLocalZone(berlin()); }
    // Runs before the fixture's members are destroyed, so the database is still open when the zone
    // is put back.
    void TearDown() override { platform::sql::setLocalZone(nullptr); }

    budget::AppDatabase& db() {
        // Opened on first use, after SetUp() has set the zone. An in-memory database belongs to
        // its own connection, so a second AppDatabase would start empty; everything in a test has
        // to go through this one.
        if (!_db) _db = std::make_unique<budget::AppDatabase>(":memory:");
        return *_db;
    }

    // Every completion queued before this call (watch runs included) has been delivered
    // when it returns: the worker serves work in order.
    void settle() {
        // The value is thrown away; only the wait for its turn matters. A read names no tables,
        // unlike the write in exec().
        runTask(db().connection().read([](SQLite::Database&) { return 0; }));
    }

    // SQLite cannot bind a table name, so it is joined into the text unquoted; pass plain names
    // only. Rows marked through deleted_at are counted too.
    std::int64_t count(const std::string& table) {
        const std::string sql = "SELECT COUNT(*) FROM " + table;
        return runTask(db().connection().read(
            [](SQLite::Database& c, const std::string& s) { return c.execAndGet(s).getInt64(); }, sql));
    }

    // Runs raw SQL on the worker (fixtures and checks only).
    void exec(const std::string& sql) {
        // The SQL can be anything and is not inspected, so the write names each table of the
        // versioned schema as touched. A table added to that schema belongs in this list as well.
        // Several statements separated by semicolons run in one call.
        runTask(db().connection().write(
            {"accounts", "categories", "transactions", "transaction_items", "shared_groups", "shared_members",
             "shared_categories", "shared_expenses", "shared_expense_shares", "shared_settlements", "shared_invites"},
            [](SQLite::Database& c, const std::string& s) { c.exec(s); }, sql));
    }
    // Answers the first column of the first row as text, so a number comes back as its digits. A
    // query without a row throws, and NULL reads as an empty string.
    std::string text(const std::string& sql) {
        return runTask(db().connection().read(
            [](SQLite::Database& c, const std::string& s) { return c.execAndGet(s).getString(); }, sql));
    }

    // Null until db() is first called.
    std::unique_ptr<budget::AppDatabase> _db;
};

// Insert forms: the required columns with plausible values.

inline budget::AccountsCompanion folio(const std::string& ulid, const std::string& name = "Main") {
    // The fixed updatedAt keeps rows equal from run to run. Columns left out have defaults or
    // allow NULL in expectedSchema(): a new account starts with balance 0, tracked 1, version 1
    // and dirty 1.
    return budget::tables::accounts.companion()
        .set(&budget::AccountRow::ulid, ulid)
        .set(&budget::AccountRow::name, name)
        .set(&budget::AccountRow::type, "checking")
        .set(&budget::AccountRow::currency, "EUR")
        .set(&budget::AccountRow::color, "#6C4BD8")
        .set(&budget::AccountRow::icon, "\U0001F3E6")
        .set(&budget::AccountRow::updatedAt, berlinAt(date::year{2025} / 3 / 14, std::chrono::hours{9}));
}

inline budget::CategoriesCompanion category(const std::string& ulid, const std::string& name = "Food",
                                            const std::string& kind = "expense") {
    // Color and icon are set because this table requires them and gives no default, unlike
    // shared_categories.
    return budget::tables::categories.companion()
        .set(&budget::CategoryRow::ulid, ulid)
        .set(&budget::CategoryRow::name, name)
        .set(&budget::CategoryRow::kind, kind)
        .set(&budget::CategoryRow::color, "#E5544B")
        .set(&budget::CategoryRow::icon, "\U0001F35C")
        .set(&budget::CategoryRow::updatedAt, berlinAt(date::year{2025} / 3 / 14, std::chrono::hours{9}));
}

inline budget::TransactionsCompanion txn(const std::string& ulid, const std::string& account,
                                         date::year_month_day day = date::year{2025} / 3 / 14,
                                         const std::string& type = "expense", std::int64_t amount = 1250) {
    // Amounts are in minor units, so 1250 is 12.50 EUR. The day drives both dates, midnight for
    // occurredOn and noon for updatedAt, so a transaction on a later day is also the later change.
    // The category and destination account stay unset; a test that needs them sets them on the
    // returned form.
    return budget::tables::transactions.companion()
        .set(&budget::TransactionRow::ulid, ulid)
        .set(&budget::TransactionRow::accountUlid, account)
        .set(&budget::TransactionRow::type, type)
        .set(&budget::TransactionRow::amountMinor, amount)
        .set(&budget::TransactionRow::currency, "EUR")
        .set(&budget::TransactionRow::occurredOn, berlinAt(day))
        .set(&budget::TransactionRow::updatedAt, berlinAt(day, std::chrono::hours{12}));
}

inline budget::TransactionItemsCompanion item(const std::string& ulid, const std::string& transaction,
                                              const std::string& name = "Bread", std::int64_t amount = 250) {
    // Position is left at its default 0, so several items of one transaction tie unless the test
    // numbers them.
    return budget::tables::transactionItems.companion()
        .set(&budget::TransactionItemRow::ulid, ulid)
        .set(&budget::TransactionItemRow::transactionUlid, transaction)
        .set(&budget::TransactionItemRow::name, name)
        .set(&budget::TransactionItemRow::amountMinor, amount);
}

inline budget::SharedGroupsCompanion group(const std::string& ulid, const std::string& name = "Trip") {
    // "M-ME" is also the payer in expense(). No member row is made for it here; a test that needs
    // one adds member("M-ME", ulid). Groups start with dirty 0, where accounts and transactions
    // start with 1.
    return budget::tables::sharedGroups.companion()
        .set(&budget::SharedGroupRow::ulid, ulid)
        .set(&budget::SharedGroupRow::kind, "split")
        .set(&budget::SharedGroupRow::name, name)
        .set(&budget::SharedGroupRow::currency, "EUR")
        .set(&budget::SharedGroupRow::myMemberUlid, "M-ME")
        .set(&budget::SharedGroupRow::updatedAt, berlinAt(date::year{2025} / 3 / 14));
}

inline budget::SharedMembersCompanion member(const std::string& ulid, const std::string& groupUlid,
                                             const std::string& status = "active") {
    // The name follows from the id, so member("M-A", g) is called "Member M-A" and two members can
    // be told apart. is_me keeps its default 0, even for "M-ME".
    return budget::tables::sharedMembers.companion()
        .set(&budget::SharedMemberRow::ulid, ulid)
        .set(&budget::SharedMemberRow::groupUlid, groupUlid)
        .set(&budget::SharedMemberRow::status, status)
        .set(&budget::SharedMemberRow::name, "Member " + ulid);
}

inline budget::SharedCategoriesCompanion sharedCategory(const std::string& ulid, const std::string& groupUlid) {
    // Icon and color are left to the schema's defaults.
    return budget::tables::sharedCategories.companion()
        .set(&budget::SharedCategoryRow::ulid, ulid)
        .set(&budget::SharedCategoryRow::groupUlid, groupUlid)
        .set(&budget::SharedCategoryRow::name, "Groceries")
        .set(&budget::SharedCategoryRow::updatedAt, berlinAt(date::year{2025} / 3 / 14));
}

inline budget::SharedExpensesCompanion expense(const std::string& ulid, const std::string& groupUlid,
                                               date::year_month_day day = date::year{2025} / 3 / 14) {
    // Makes only the expense. Its rows in shared_expense_shares are up to the test, and split_mode
    // takes its default 'funder'.
    return budget::tables::sharedExpenses.companion()
        .set(&budget::SharedExpenseRow::ulid, ulid)
        .set(&budget::SharedExpenseRow::groupUlid, groupUlid)
        .set(&budget::SharedExpenseRow::paidByMemberUlid, "M-ME")
        .set(&budget::SharedExpenseRow::amountMinor, std::int64_t{1000})
        .set(&budget::SharedExpenseRow::occurredOn, berlinAt(day))
        .set(&budget::SharedExpenseRow::updatedAt, berlinAt(day, std::chrono::hours{12}));
}

inline budget::SharedSettlementsCompanion settlement(const std::string& ulid, const std::string& groupUlid,
                                                     date::year_month_day day = date::year{2025} / 3 / 14) {
    // Runs between two others, "M-A" and "M-B", and so does not involve the "M-ME" of group()
    // unless a test overrides one side.
    return budget::tables::sharedSettlements.companion()
        .set(&budget::SharedSettlementRow::ulid, ulid)
        .set(&budget::SharedSettlementRow::groupUlid, groupUlid)
        .set(&budget::SharedSettlementRow::fromMemberUlid, "M-A")
        .set(&budget::SharedSettlementRow::toMemberUlid, "M-B")
        .set(&budget::SharedSettlementRow::amountMinor, std::int64_t{500})
        .set(&budget::SharedSettlementRow::occurredOn, berlinAt(day))
        .set(&budget::SharedSettlementRow::updatedAt, berlinAt(day, std::chrono::hours{12}));
}

inline budget::SharedInvitesCompanion invite(const std::string& ulid, const std::string& groupUlid) {
    // An invite carries its own copy of the group's name and kind, so it needs no group() row to
    // supply them.
    return budget::tables::sharedInvites.companion()
        .set(&budget::SharedInviteRow::ulid, ulid)
        .set(&budget::SharedInviteRow::groupUlid, groupUlid)
        .set(&budget::SharedInviteRow::groupName, "Flat")
        .set(&budget::SharedInviteRow::groupKind, "household");
}

}  // namespace budgettest

namespace budgettest {

// The schema as the budget app defines it, table by table in creation order; each column
// as "name:TYPE", "!" for NOT NULL and "=default" as SQLite reports it.
inline const std::vector<std::pair<std::string, std::vector<std::string>>>& expectedSchema() {
    // Vectors of pairs rather than a map, because the order of tables and columns is part of what
    // is compared. "tracked:INTEGER!=1" means NOT NULL with default 1, not "unequal to 1". Text
    // defaults keep their SQL quotes, as in "role:TEXT!='member'".
    static const std::vector<std::pair<std::string, std::vector<std::string>>> schema{
        {"accounts",
         {"ulid:TEXT!", "name:TEXT!", "type:TEXT!", "starting_balance_minor:INTEGER!=0", "currency:TEXT!",
          "color:TEXT!", "icon:TEXT!", "tracked:INTEGER!=1", "archived:INTEGER!=0", "position:INTEGER!=0",
          "system:TEXT", "updated_at:TEXT!", "version:INTEGER!=1", "dirty:INTEGER!=1", "deleted_at:TEXT"}},
        {"categories",
         {"ulid:TEXT!", "name:TEXT!", "kind:TEXT!", "color:TEXT!", "icon:TEXT!", "is_default:INTEGER!=0",
          "archived:INTEGER!=0", "position:INTEGER!=0", "updated_at:TEXT!", "version:INTEGER!=1", "dirty:INTEGER!=1",
          "deleted_at:TEXT"}},
        {"transactions",
         {"ulid:TEXT!", "account_ulid:TEXT!", "dest_account_ulid:TEXT", "category_ulid:TEXT", "type:TEXT!",
          "amount_minor:INTEGER!", "currency:TEXT!", "occurred_on:TEXT!", "note:TEXT", "has_image:INTEGER!=0",
          "pending_image_path:TEXT", "pending_image_removal:INTEGER!=0", "split_ulid:TEXT", "split_part:TEXT",
          "paid_by_name:TEXT", "updated_at:TEXT!", "version:INTEGER!=1", "dirty:INTEGER!=1", "deleted_at:TEXT"}},
        {"transaction_items",
         {"ulid:TEXT!", "transaction_ulid:TEXT!", "name:TEXT!", "amount_minor:INTEGER!", "position:INTEGER!=0"}},
        {"shared_groups",
         {"ulid:TEXT!", "kind:TEXT!", "name:TEXT!", "icon:TEXT", "currency:TEXT!", "monthly_budget_minor:INTEGER",
          "funder_member_ulid:TEXT", "my_member_ulid:TEXT!", "my_role:TEXT!='member'", "updated_at:TEXT!",
          "version:INTEGER!=1", "dirty:INTEGER!=0", "deleted_at:TEXT"}},
        {"shared_members",
         {"ulid:TEXT!", "group_ulid:TEXT!", "status:TEXT!", "role:TEXT!='member'", "name:TEXT!", "username:TEXT",
          "avatar_url:TEXT", "is_me:INTEGER!=0", "user_ulid:TEXT", "joined_at:TEXT", "left_at:TEXT"}},
        {"shared_categories",
         {"ulid:TEXT!", "group_ulid:TEXT!", "name:TEXT!", "icon:TEXT!='\U0001F516'", "color:TEXT!='#7B8794'",
          "position:INTEGER!=0", "synced:INTEGER!=0", "updated_at:TEXT!", "version:INTEGER!=1", "dirty:INTEGER!=1",
          "deleted_at:TEXT"}},
        {"shared_expenses",
         {"ulid:TEXT!", "group_ulid:TEXT!", "category_ulid:TEXT", "paid_by_member_ulid:TEXT!",
          "created_by_member_ulid:TEXT", "updated_by_member_ulid:TEXT", "amount_minor:INTEGER!", "occurred_on:TEXT!",
          "note:TEXT", "split_mode:TEXT!='funder'", "split_how:TEXT", "split_input:TEXT", "payers:TEXT",
          "split_ulid:TEXT", "ledger_transaction_ulid:TEXT", "ledger_account_ulid:TEXT",
          "pending_ledger_account_ulid:TEXT", "synced:INTEGER!=0", "updated_at:TEXT!", "version:INTEGER!=1",
          "dirty:INTEGER!=1", "deleted_at:TEXT"}},
        {"shared_expense_shares", {"expense_ulid:TEXT!", "member_ulid:TEXT!", "amount_minor:INTEGER!"}},
        {"shared_settlements",
         {"ulid:TEXT!", "group_ulid:TEXT!", "from_member_ulid:TEXT!", "to_member_ulid:TEXT!",
          "created_by_member_ulid:TEXT", "amount_minor:INTEGER!", "occurred_on:TEXT!", "note:TEXT",
          "pending_ledger_account_ulid:TEXT", "synced:INTEGER!=0", "updated_at:TEXT!", "version:INTEGER!=1",
          "dirty:INTEGER!=1", "deleted_at:TEXT"}},
        {"shared_invites",
         {"ulid:TEXT!", "group_ulid:TEXT!", "group_name:TEXT!", "group_kind:TEXT!", "invited_by:TEXT"}},
        // Beside the versioned schema: what the syncs keep about the file.
        {"sync_state", {"key:TEXT!", "value:TEXT!"}},
    };
    return schema;
}

// The stored columns of `table` in the form of expectedSchema(), in physical order.
inline std::vector<std::string> storedColumns(SQLite::Database& c, const std::string& table) {
    SQLite::Statement statement(c, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?) ORDER BY cid");
    // Parameters count from 1, while the result columns below count from 0.
    statement.bind(1, table);
    std::vector<std::string> out;
    while (statement.executeStep()) {
        std::string text = statement.getColumn(0).getString() + ":" + statement.getColumn(1).getString();
        if (statement.getColumn(2).getInt()) text += "!";
        // dflt_value is the default's SQL text, or NULL when there is none. Without the check a
        // column with no default would end in a bare "=". For starting_balance_minor the parts add
        // up to "starting_balance_minor:INTEGER!=0".
        if (!statement.getColumn(3).isNull()) text += "=" + statement.getColumn(3).getString();
        out.push_back(text);
    }
    return out;
}

// Table names in creation order (sqlite_master keeps it).
inline std::vector<std::string> storedTables(SQLite::Database& c) {
    // The type filter leaves out indexes, views and triggers, which share this table.
    SQLite::Statement statement(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    std::vector<std::string> out;
    while (statement.executeStep()) out.push_back(statement.getColumn(0).getString());
    return out;
}

}  // namespace budgettest
