/*
 * Turns folio, category and transaction rows into the amounts and texts of one month's budget
 * page. deriveBudgetFigures passes once over the transactions to sum the local month and collect
 * its rows, takes folio balances from the full transaction list, then sorts and cuts the collected
 * rows into the recent list. The collected rows and lookup tables point into the caller's vectors,
 * so those must not change during the call. Sums stay in integer minor units and are formatted
 * only for display.
 */
#include "hub/src/ui/budget_figures.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include <date/tz.h>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/domain/balance_calculator.h"
#include "budget/domain/transaction_rules.h"

namespace hub {

namespace {

constexpr std::array<const char*, 12> kMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 12> kShortMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kShortWeekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Rows from before a currency was stored count as the workspace's.
const std::string& currencyOf(const std::string& stored, const std::string& workspace) {
    return stored.empty() ? workspace : stored;
}

// Empty parts are skipped together with their separator, so {"Cash", ""} gives "Cash" with nothing
// trailing.
std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// The keys and values refer into `rows`, so the map must not outlive that vector or be used after
// it reallocates. For a repeated ulid the first row wins, as emplace does not overwrite.
template <class Row>
std::unordered_map<std::string_view, const Row*> byUlid(const std::vector<Row>& rows) {
    std::unordered_map<std::string_view, const Row*> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.emplace(row.ulid, &row);
    return out;
}

std::string labelled(const std::string& icon, const std::string& name) {
    return icon.empty() ? name : icon + "  " + name;
}

}  // namespace

// There is no default case, so a compiler that checks enum switches can point out a tone added
// later.
const char* toneName(BudgetTone tone) {
    switch (tone) {
        case BudgetTone::muted: return "muted";
        case BudgetTone::success: return "success";
        case BudgetTone::destructive: return "destructive";
        case BudgetTone::foreground: break;
    }
    return "foreground";
}

// The weekday encoding runs from 0 for Sunday, which is why the table starts there, while months
// count from 1. For 2026-12-11 the weekday is 5, "Fri", and month 12 reads index 11, "Dec". The
// day must be a valid date, as the month indexes the table unchecked.
std::string weekdayMonthDayYear(date::year_month_day day) {
    const date::weekday weekday{date::sys_days{day}};
    return std::string(kShortWeekdays[weekday.c_encoding()]) + ", " +
           kShortMonths[static_cast<unsigned>(day.month()) - 1] + ' ' +
           std::to_string(static_cast<unsigned>(day.day())) + ", " + std::to_string(static_cast<int>(day.year()));
}

BudgetFigures deriveBudgetFigures(const std::vector<budget::AccountRow>& folios,
                                  const std::vector<budget::CategoryRow>& categories,
                                  const std::vector<budget::TransactionRow>& transactions, platform::sql::Micros now,
                                  const date::time_zone* zone, const std::string& currency) {
    using budget::BalanceCalculator;
    using budget::TxnType;
    BudgetFigures out;
    const date::year_month_day today = budget::localDate(now, zone);
    out.monthLabel = budget::monthLabel(now, zone);
    out.monthName = kMonthNames[static_cast<unsigned>(today.month()) - 1];

    // This month's rows, and the month's sums per currency.
    std::vector<const budget::TransactionRow*> month;
    // An ordered map, so the other currencies are listed by code whatever order the rows come in.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> others;  // code: spent, earned
    for (const auto& row : transactions) {
        if (row.deletedAt) continue;
        // The month is judged in the given zone: a row at 02:00 UTC on December 1 is still
        // November 30 in New York and stays out of December.
        const date::year_month_day day = budget::localDate(row.occurredOn.instant(), zone);
        if (day.year() != today.year() || day.month() != today.month()) continue;
        // Collected before the transfer test below, so transfers appear in the recent list without
        // counting as spent or earned.
        month.push_back(&row);
        const TxnType type = budget::TxnTypeName::fromWire(row.type);
        if (type == TxnType::transfer) continue;
        const std::string& code = currencyOf(row.currency, currency);
        std::int64_t* sum = nullptr;
        if (code == currency) {
            // After transfers are gone, whatever is not income counts as spent.
            sum = type == TxnType::income ? &out.earnedMinor : &out.spentMinor;
        } else {
            auto& pair = others[code];
            sum = type == TxnType::income ? &pair.second : &pair.first;
        }
        // The sums go through addRow instead of a plain addition because a sum can become unknown,
        // which isKnownMinor tests further down.
        budget::addRow(*sum, row.amountMinor);
    }
    out.spent = budget::money(out.spentMinor, currency);
    out.earned = budget::money(out.earnedMinor, currency);
    std::vector<std::string> otherParts;
    for (const auto& [code, sums] : others) {
        // A sum that cannot be told is named, not left out.
        auto part = [&code](std::int64_t sum, const char* what) {
            if (!budget::isKnownMinor(sum)) return code + " " + what + ": " + budget::money(sum, code);
            return budget::money(sum, code) + " " + what;
        };
        // A zero side is left out: a currency with 1000 spent and nothing earned gives only its
        // "spent" part.
        if (sums.first != 0) otherParts.push_back(part(sums.first, "spent"));
        if (sums.second != 0) otherParts.push_back(part(sums.second, "earned"));
    }
    if (!otherParts.empty()) out.otherCurrencies = "Other currencies this month: " + join(otherParts, ", ");

    // Folio balances; each card in its folio's currency, the total over the workspace's.
    const budget::BalanceMap balances = BalanceCalculator::forAccounts(folios, transactions);
    std::int64_t inFolios = 0;
    for (const auto& folio : folios) {
        if (!BalanceCalculator::isYourMoney(folio)) continue;
        const auto found = balances.find(folio.ulid);
        const std::int64_t balance = found == balances.end() ? 0 : found->second;
        const std::string& code = currencyOf(folio.currency, currency);
        // A folio in another currency gets its card but stays out of the total: with 5000 in the
        // workspace currency and 2000 in another, the total is 5000.
        if (code == currency) inFolios = budget::plusMinor(inFolios, balance);
        out.cards.push_back({folio.ulid, labelled(folio.icon, folio.name), balance, budget::money(balance, code), false});
    }
    // The count includes cards in other currencies. A single card gets no total.
    if (out.cards.size() >= 2) {
        out.cards.push_back({"inFolios", "In your folios", inFolios, budget::money(inFolios, currency), true});
    }

    out.shared = BalanceCalculator::sharedBalance(folios, transactions);
    // A zero balance stays in out.shared but leaves both texts empty, just as no balance does.
    if (out.shared && *out.shared != 0) {
        std::string code = currency;
        for (const auto& folio : folios) {
            if (folio.system && *folio.system == "shared") {
                code = currencyOf(folio.currency, currency);
                break;
            }
        }
        // The unknown case is tested first, because the sign of such a value says nothing about
        // who owes whom. Otherwise the lead carries the sign and the amount drops it: -1250 gives
        // "You owe " and the text for 1250.
        out.sharedLead = !budget::isKnownMinor(*out.shared) ? "Shared balance: "
                         : *out.shared > 0                 ? "You're owed "
                                                           : "You owe ";
        out.sharedAmount = budget::moneyAbs(*out.shared, code);
    }

    // Newest day first; rows of one day keep the order they came in.
    std::stable_sort(month.begin(), month.end(), [](const auto* a, const auto* b) {
        // Compares whole instants, so a later time comes first within a day as well; only equal
        // instants keep their incoming order.
        return a->occurredOn.instant() > b->occurredOn.instant();
    });
    // Cut after sorting, so the newest rows stay, and after summing, so the month's figures still
    // count the rows dropped here.
    if (month.size() > kRecentLimit) month.resize(kRecentLimit);
    const auto folioAt = byUlid(folios);
    const auto categoryAt = byUlid(categories);
    std::optional<date::year_month_day> lastDay;
    out.recent.reserve(month.size());
    for (const auto* row : month) {
        BudgetLine line;
        line.key = row->ulid;
        const date::year_month_day day = budget::localDate(row->occurredOn.instant(), zone);
        // Sorting has put the rows of one day together, so comparing with the previous line is
        // enough: Dec 11, Dec 11, Dec 10 gives a header, an empty one and a header.
        if (!lastDay || *lastDay != day) line.header = budget::relativeDay(row->occurredOn.instant(), now, zone);
        lastDay = day;

        const TxnType type = budget::TxnTypeName::fromWire(row->type);
        const auto folio = folioAt.find(row->accountUlid);
        const budget::CategoryRow* category = nullptr;
        if (row->categoryUlid) {
            const auto found = categoryAt.find(*row->categoryUlid);
            // A category that is not among the rows leaves the pointer null, and the line falls
            // back to the bullet and "Income" or "Expense".
            if (found != categoryAt.end()) category = found->second;
        }
        const std::string& code = currencyOf(row->currency, currency);
        if (type == TxnType::transfer) {
            const budget::AccountRow* dest = nullptr;
            if (row->destAccountUlid) {
                const auto found = folioAt.find(*row->destAccountUlid);
                if (found != folioAt.end()) dest = found->second;
            }
            line.icon = "↔";
            line.title = "Transfer to " + (dest ? dest->name : std::string("folio"));
            // A transfer is neither gain nor loss here, so it shows without a sign and in the
            // muted tone.
            line.amount = budget::moneyAbs(budget::rowMinor(row->amountMinor), code);
            line.tone = BudgetTone::muted;
        } else {
            line.icon = category && !category->icon.empty() ? category->icon : std::string("•");
            line.title = category ? category->name : std::string(type == TxnType::income ? "Income" : "Expense");
            if (type == TxnType::income) {
                line.amount = budget::moneySigned(budget::rowMinor(row->amountMinor), code);
                line.tone = BudgetTone::success;
            } else {
                // Negated for display, so an expense stored as 1250 shows as money going out while
                // an income of 1250 keeps its sign.
                line.amount = budget::moneySigned(budget::negMinor(budget::rowMinor(row->amountMinor)), code);
                line.tone = BudgetTone::foreground;
            }
        }
        // An unknown folio or a missing note becomes an empty part, which join drops along with
        // the dot.
        line.subtitle = join({folio != folioAt.end() ? folio->second->name : std::string(), row->note.value_or("")},
                             " · ");
        out.recent.push_back(std::move(line));
    }
    return out;
}

}  // namespace hub
