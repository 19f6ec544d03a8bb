#pragma once
// What the workspace's own budget page shows, derived in one pure step from the folio,
// category and transaction rows, the clock, the local zone and the workspace currency.
// Sums never mix currencies: Spent and Earned count the workspace currency only, every
// other currency of the month gets its own line, and each amount is written in the
// currency it was stored in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/schema.h"
#include "platform/sql/date_time.h"

namespace date {
class time_zone;
}

namespace hub {

enum class BudgetTone { foreground, muted, success, destructive };

// "foreground", "muted", "success" or "destructive".
const char* toneName(BudgetTone tone);

struct BudgetFolioCard {
    // The folio's ulid; "inFolios" for the total.
    std::string key;
    std::string label;
    std::int64_t amountMinor = 0;
    std::string amount;
    bool total = false;
    bool operator==(const BudgetFolioCard&) const = default;
};

// One line of the recent list, with the day header that stands ahead of it (empty when it
// shares the day of the line before).
struct BudgetLine {
    std::string key;  // the transaction's ulid
    std::string header;
    std::string icon;
    std::string title;
    std::string subtitle;
    std::string amount;
    BudgetTone tone = BudgetTone::foreground;
    bool operator==(const BudgetLine&) const = default;
};

struct BudgetFigures {
    // "December 2026" and "December".
    std::string monthLabel;
    std::string monthName;
    std::int64_t spentMinor = 0;
    std::int64_t earnedMinor = 0;
    std::string spent;
    std::string earned;
    // "Other currencies this month: €10.00 spent, …", empty when the month has none.
    std::string otherCurrencies;
    // The your-money folios in order, then the total when there are two or more.
    std::vector<BudgetFolioCard> cards;
    std::optional<std::int64_t> shared;
    // "You're owed " or "You owe ", and the amount without its sign; empty when no card.
    std::string sharedLead;
    std::string sharedAmount;
    std::vector<BudgetLine> recent;
};

inline constexpr std::size_t kRecentLimit = 60;

BudgetFigures deriveBudgetFigures(const std::vector<budget::AccountRow>& folios,
                                  const std::vector<budget::CategoryRow>& categories,
                                  const std::vector<budget::TransactionRow>& transactions, platform::sql::Micros now,
                                  const date::time_zone* zone, const std::string& currency);

// "Fri, Dec 11, 2026".
std::string weekdayMonthDayYear(date::year_month_day day);

}  // namespace hub
