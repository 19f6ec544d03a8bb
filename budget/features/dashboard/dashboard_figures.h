#pragma once
// What the dashboard shows, computed from the scope's live values: the current month's
// figures, the folios of "your money", the Shared line and the month's recent rows
// grouped by day. Plain values: the view-model turns them into list entries.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "budget/core/local_date.h"
#include "budget/data/local/schema.h"
#include "budget/domain/balance_calculator.h"

namespace budget {

struct DashboardInputs {
    std::string currency;
    std::int64_t inFolios = 0;
    std::optional<std::int64_t> sharedBalance;
    std::vector<AccountRow> accounts;
    BalanceMap balances;
    // Newest first.
    std::vector<TransactionRow> transactions;
    std::map<std::string, CategoryRow> categoryByUlid;
    std::map<std::string, AccountRow> accountByUlid;
    std::map<std::string, std::vector<TransactionItemRow>> itemsByTransaction;
    TimePoint now;
    const date::time_zone* zone = nullptr;
    bool wide = false;
};

struct MoneyLine {
    std::string text;  // "−" and the absolute amount below zero
    bool negative = false;
};

struct YourMoneyRow {
    std::string ulid;
    std::string name;
    std::string icon;
    std::string color;
    std::int64_t balance = 0;
    MoneyLine amount;
};

struct SharedLine {
    std::string text;  // "You owe …" or "You're owed …"
    bool owe = false;
};

struct RecentRow {
    std::string ulid;
    std::string type;  // wire name
    std::string title;
    std::string emoji;
    std::string tint;
    std::string meta;
    std::optional<std::string> note;
    std::int64_t amountMinor = 0;
    std::string amountText;  // signed by type, in the budget currency
    bool hasImage = false;
    std::optional<std::string> pendingImagePath;
    int itemCount = 0;

    bool hasReceipt() const { return hasImage || pendingImagePath.has_value(); }
};

struct RecentDay {
    std::string key;     // "yyyy-MM-dd"
    std::string header;  // relativeDay
    std::vector<RecentRow> rows;
};

struct DashboardFigures {
    std::string monthName;  // "MMMM" of the month's first day
    std::int64_t spent = 0;
    std::int64_t earned = 0;
    std::vector<YourMoneyRow> yourMoney;
    // Only with two or more folios listed.
    std::optional<MoneyLine> inFolios;
    std::optional<SharedLine> shared;
    std::vector<RecentDay> recent;
};

// True when the text holds nothing but white space.
bool blank(const std::string& text);

// "2026-03-08": the key of a day's group of rows.
std::string dayKey(date::year_month_day day);

// The amount of a balance: below zero "−" (U+2212) and the absolute amount.
MoneyLine balanceLine(std::int64_t minor, const std::string& currency);

// A transaction tile's amount: "−" and the absolute amount for an expense, "+" for an
// income, the bare amount for a transfer, whatever sign is stored.
std::string tileAmount(const std::string& type, std::int64_t minor, const std::string& currency);

// One recent row as the dashboard and the ledger title it.
RecentRow recentRow(const TransactionRow& txn, const std::map<std::string, CategoryRow>& categories,
                    const std::map<std::string, AccountRow>& accounts,
                    const std::map<std::string, std::vector<TransactionItemRow>>& items, const std::string& currency);

DashboardFigures buildDashboard(const DashboardInputs& in);

// How many recent rows a layout shows.
constexpr std::size_t recentLimit(bool wide) { return wide ? 12 : 8; }

}  // namespace budget
