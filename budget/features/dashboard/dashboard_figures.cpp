/*
 * Turns loaded ledger rows into the texts and figures of the dashboard for the current month. The
 * month is fixed from the given time and zone, and the report summary, month name and recent list
 * all use it. Balances come precomputed in the inputs and are only formatted here. Recent
 * transactions are then grouped by local day, each passing through the row builder, which resolves
 * folio and category by their ids and falls back to generic texts when one is missing.
 */
#include "budget/features/dashboard/dashboard_figures.h"

#include <algorithm>
#include <cstdio>

#include "budget/app/filters.h"
#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/domain/report_service.h"
#include "budget/domain/transaction_rules.h"
#include "platform/time/calendar.h"

namespace budget {

namespace {

// Null covers both an absent key and a key with no row, so callers need a single check.
const AccountRow* find(const std::map<std::string, AccountRow>& map, const std::optional<std::string>& key) {
    if (!key) return nullptr;
    auto it = map.find(*key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Zero padding gives equal days equal text, such as "2026-03-05", which the day grouping relies
// on.
std::string dayKey(date::year_month_day day) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return buf;
}

MoneyLine balanceLine(std::int64_t minor, const std::string& currency) {
    // An amount that isKnownMinor rejects is tested first, so its sign is never read as a debt.
    if (!isKnownMinor(minor)) return {money(minor, currency), false};
    if (minor < 0) return {"\u2212" + moneyAbs(minor, currency), true};
    return {money(minor, currency), false};
}

std::string tileAmount(const std::string& type, std::int64_t minor, const std::string& currency) {
    minor = rowMinor(minor);
    if (!isKnownMinor(minor)) return money(minor, currency);
    // The sign shown follows the type, not the stored number; a transfer leaves the switch and
    // gets no sign.
    switch (TxnTypeName::fromWire(type)) {
        case TxnType::expense: return "\u2212" + moneyAbs(minor, currency);
        case TxnType::income: return "+" + moneyAbs(minor, currency);
        case TxnType::transfer: break;
    }
    return moneyAbs(minor, currency);
}

RecentRow recentRow(const TransactionRow& txn, const std::map<std::string, CategoryRow>& categories,
                    const std::map<std::string, AccountRow>& accounts,
                    const std::map<std::string, std::vector<TransactionItemRow>>& items, const std::string& currency) {
    RecentRow row;
    row.ulid = txn.ulid;
    // Unknown type text becomes an expense here, so row.type holds one of the three known names
    // from this point on.
    const TxnType type = TxnTypeName::fromWire(txn.type);
    row.type = std::string(TxnTypeName::name(type));
    row.amountMinor = txn.amountMinor;
    row.amountText = tileAmount(row.type, txn.amountMinor, currency);
    row.hasImage = txn.hasImage;
    row.pendingImagePath = txn.pendingImagePath;
    if (auto it = items.find(txn.ulid); it != items.end()) row.itemCount = static_cast<int>(it->second.size());

    const AccountRow* folio = find(accounts, txn.accountUlid);
    if (type == TxnType::transfer) {
        const AccountRow* dest = find(accounts, txn.destAccountUlid);
        row.title = (folio ? folio->name : std::string("Folio")) + " \u2192 " + (dest ? dest->name : std::string("Folio"));
        row.emoji = "\U0001F501";
        row.tint = folio ? folio->color : "#6B7CFF";
        row.meta = "Transfer";
    } else {
        const CategoryRow* category = nullptr;
        if (txn.categoryUlid) {
            if (auto it = categories.find(*txn.categoryUlid); it != categories.end()) category = &it->second;
        }
        const bool income = type == TxnType::income;
        // The title prefers the category name, then the note, then a word for the type.
        if (category) {
            row.title = category->name;
        } else if (txn.note) {
            row.title = *txn.note;
        } else {
            row.title = income ? "Income" : "Expense";
        }
        row.emoji = category ? category->icon : (income ? "\U0001F4B0" : "\U0001F4B8");
        row.tint = category ? category->color : "#7B8794";
        row.meta = folio ? folio->name : std::string();
    }
    // A note already used as the title is not repeated. Without a category, the note "Taxi"
    // becomes the title alone; under a category named "Travel", it appears as the note too.
    if (txn.note && !blank(*txn.note) && *txn.note != row.title) row.note = txn.note;
    return row;
}

DashboardFigures buildDashboard(const DashboardInputs& in) {
    DashboardFigures out;
    const DateRange month = DateRange::month(in.now, in.zone);
    // The range start is turned back into a local date to give the month name and the year and
    // month that recent rows must match.
    const date::year_month_day first = localDate(month.from, in.zone);
    out.monthName = std::string(platform::time::monthName(first.month()));
    const ReportSummary summary = ReportService::summary(in.transactions, month.from, month.to, in.zone);
    out.spent = summary.spent;
    out.earned = summary.earned;

    for (const AccountRow& account : in.accounts) {
        if (!BalanceCalculator::isYourMoney(account)) continue;
        YourMoneyRow row{account.ulid, account.name, account.icon, account.color, 0, {}};
        // A folio without an entry in the balances keeps the 0 set above.
        if (auto it = in.balances.find(account.ulid); it != in.balances.end()) row.balance = it->second;
        row.amount = balanceLine(row.balance, in.currency);
        out.yourMoney.push_back(std::move(row));
    }
    // With fewer than two rows the total is left unset.
    if (out.yourMoney.size() >= 2) out.inFolios = balanceLine(in.inFolios, in.currency);

    if (in.sharedBalance && !isKnownMinor(*in.sharedBalance)) {
        out.shared = SharedLine{"Shared balance: " + money(*in.sharedBalance, in.currency), false};
    } else if (in.sharedBalance && *in.sharedBalance != 0) {
        // A balance of -1250 reads "You owe " followed by the absolute amount, with the flag set.
        // A balance of exactly 0 produces no line.
        const bool owe = *in.sharedBalance < 0;
        out.shared = SharedLine{(owe ? "You owe " : "You're owed ") + moneyAbs(*in.sharedBalance, in.currency), owe};
    }

    // The limit counts transactions, not days.
    const std::size_t limit = recentLimit(in.wide);
    std::size_t taken = 0;
    for (const TransactionRow& txn : in.transactions) {
        if (taken == limit) break;
        const date::year_month_day day = localDate(txn.occurredOn.instant(), in.zone);
        // Rows of other months are skipped before counting, so they use up none of the limit.
        if (day.year() != first.year() || day.month() != first.month()) continue;
        ++taken;
        const std::string key = dayKey(day);
        // All groups are searched, not just the last, so a day appears once even if its rows are
        // not adjacent. Rows on days 5, 3, 5 give two groups: day 5 with two rows, then day 3 with
        // one. Groups and rows keep the order of the input.
        auto it = std::find_if(out.recent.begin(), out.recent.end(), [&](const RecentDay& d) { return d.key == key; });
        if (it == out.recent.end()) {
            out.recent.push_back({key, relativeDay(txn.occurredOn.instant(), in.now, in.zone), {}});
            // push_back may move the vector's storage, so the iterator is taken again before use.
            it = std::prev(out.recent.end());
        }
        it->rows.push_back(recentRow(txn, in.categoryByUlid, in.accountByUlid, in.itemsByTransaction, in.currency));
    }
    return out;
}

}  // namespace budget
