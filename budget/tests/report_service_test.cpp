/*
 * Checks the three figures of a report: the summary, the daily trend and the split by category.
 * The tests build rows from local New York times, hand them to ReportService with a range and a
 * zone, and compare the results or their texts. The same rules run through all three: the range
 * ends are whole local days, both included, and deleted rows do not count. The last test feeds one
 * set of rows to all three figures, to show that an amount beyond range spoils only the figures it
 * goes into.
 */
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/core/money_sum.h"
#include "budget/domain/report_service.h"

using namespace budget;
using namespace std::chrono_literals;
using namespace date::literals;

namespace {

const date::time_zone* zone() { return date::locate_zone("America/New_York"); }

// A local wall-clock time in New York as an instant.
TimePoint instant(date::year_month_day day, std::chrono::minutes time = 0min) {
    // Midnight on 1 April is UTC-4 and becomes 04:00 UTC. zoned_time throws for a local time that
    // a clock change skips or repeats, such as 02:30 on 10 March 2024, so test rows must keep
    // clear of those.
    return date::floor<std::chrono::microseconds>(
        date::zoned_time{zone(), date::local_days{day} + time}.get_sys_time());
}

// Holds just the fields the service needs from a row. The tests fill it by position, so the order
// of the fields matters: a row that stops after the instant has no category and is not deleted.
struct Txn {
    std::string type;
    std::int64_t amountMinor = 0;
    TimePoint occurredOn{};
    std::optional<std::string> categoryUlid{};
    std::optional<TimePoint> deletedAt{};
};

// The icon and colour have defaults so that tests about totals or order can give only a ulid and a
// name.
struct Category {
    std::string ulid;
    std::string name;
    std::string icon{"🍔"};
    std::string color{"#E5544B"};
};

// Takes the row by value and marks the copy, so a row can be wrapped in place inside a list.
Txn deleted(Txn txn) {
    txn.deletedAt = instant(2024_y / 4 / 20);
    return txn;
}

const date::year_month_day kApr1 = 2024_y / 4 / 1;
const date::year_month_day kApr30 = 2024_y / 4 / 30;

TEST(ReportService, SummaryIncludesBothEndDaysAndIgnoresDeletedRows) {
    const std::vector<Txn> txns{
        {"expense", 1000, instant(kApr1)},                   // first day at midnight
        {"income", 5000, instant(2024_y / 4 / 15, 12h)},
        {"transfer", 300, instant(kApr30, 23h + 59min)},     // last day, late
        {"expense", 7, instant(2024_y / 5 / 1)},             // the day after
        {"income", 9, instant(2024_y / 3 / 31, 23h + 59min)},  // the day before
        deleted({"expense", 400, instant(2024_y / 4 / 10)}),
        deleted({"transfer", 400, instant(2024_y / 4 / 10)}),
    };
    // The range ends are days: the time of day of `from` and `to` does not matter.
    const ReportSummary summary = ReportService::summary(txns, instant(kApr1, 18h), instant(kApr30), zone());
    // The transfer is in the count but in neither sum: 1000 spent, 5000 earned, 3 rows. The two
    // rows just outside the range are a minute before it and at the first instant after it.
    EXPECT_EQ(summary, (ReportSummary{1000, 5000, 3}));
    // The net is derived, 5000 - 1000 = 4000; the summary is built from the other three numbers
    // only.
    EXPECT_EQ(summary.toString(), "ReportSummary(spent: 1000, earned: 5000, net: 4000, count: 3)");
    EXPECT_EQ(ReportService::summary(std::vector<Txn>{}, instant(kApr1), instant(kApr30), zone()), ReportSummary{});
    // Unknown type texts count as spending.
    EXPECT_EQ(ReportService::summary(std::vector<Txn>{{"refund", 25, instant(kApr1)}}, instant(kApr1), instant(kApr1), zone()).spent,
              25);
}

TEST(ReportService, DaysAreLocalCalendarDays) {
    // 23:30 on 30 April in New York is 1 May in UTC: still in April here.
    const std::vector<Txn> txns{{"expense", 100, instant(kApr30, 23h + 30min)}};
    EXPECT_EQ(ReportService::summary(txns, instant(kApr1), instant(kApr30), zone()).count, 1);
    // With UTC days the range still ends on 30 April, but the row is at 03:30 on 1 May and drops
    // out.
    EXPECT_EQ(ReportService::summary(txns, instant(kApr1), instant(kApr30), date::locate_zone("UTC")).count, 0);
}

TEST(ReportService, DailyTrendHasEveryDayOfTheRange) {
    const std::vector<Txn> txns{
        {"expense", 1200, instant(2024_y / 4 / 3, 9h)},
        {"expense", 300, instant(2024_y / 4 / 3, 21h)},
        {"income", 5000, instant(2024_y / 4 / 5)},
        {"transfer", 700, instant(2024_y / 4 / 6)},
        deleted({"expense", 999, instant(2024_y / 4 / 7)}),
        {"expense", 50, instant(2024_y / 5 / 1)},
    };
    const auto trend = ReportService::dailyTrend(txns, instant(kApr1), instant(kApr30), zone());
    ASSERT_EQ(trend.size(), 30u);
    for (size_t i = 0; i < trend.size(); ++i) {
        EXPECT_EQ(trend[i].day, instant(kApr1) + std::chrono::hours(24) * static_cast<int>(i))
            << i;  // no clock change in April
        // Index 2 is 3 April, where 1200 + 300 = 1500. The income, the transfer and the deleted
        // expense leave their days at 0, and those days still have an entry.
        EXPECT_EQ(trend[i].total, i == 2 ? 1500 : 0) << i;
    }
    // A day is given as the instant of its local midnight, which is 04:00 UTC in April.
    EXPECT_EQ(trend[2].toString(), "DailyTotal(2024-04-03T04:00:00.000000Z, 1500)");

    // A range whose last day is before its first gives no days and no error.
    EXPECT_TRUE(ReportService::dailyTrend(txns, instant(kApr30), instant(kApr1), zone()).empty());
    // Here `to` is seven hours earlier than `from`, but on the same day. Days are compared, not
    // instants, so one day comes back.
    EXPECT_EQ(ReportService::dailyTrend(txns, instant(kApr30, 8h), instant(kApr30, 1h), zone()).size(), 1u);
}

TEST(ReportService, DailyTrendStepsCalendarDaysAcrossClockChangesAndMonthEnds) {
    // March 2024 in New York has a 23-hour day on the 10th.
    const std::vector<Txn> txns{{"expense", 500, instant(2024_y / 3 / 11, 0min)}};
    // Stepping by 24 hours would go wrong after the 10th: from midnight at 05:00 UTC it reaches
    // 05:00 UTC on the 11th, which is already 01:00 local time. The expense at midnight on the
    // 11th would then fall before its own day.
    const auto march = ReportService::dailyTrend(txns, instant(2024_y / 3 / 1), instant(2024_y / 3 / 31), zone());
    ASSERT_EQ(march.size(), 31u);
    for (size_t i = 0; i < march.size(); ++i) {
        // The expected date is counted in calendar days first and turned into a local midnight
        // afterwards, so the short day does not shift it.
        EXPECT_EQ(march[i].day, instant(date::year_month_day{date::sys_days{2024_y / 3 / 1} + date::days{static_cast<int>(i)}})) << i;
    }
    EXPECT_EQ(march[10].total, 500);

    // 30 and 31 December, then 1 and 2 January: four days across the turn of the year. The call
    // after it covers the leap day, 29 February 2024.
    const auto turn = ReportService::dailyTrend(std::vector<Txn>{}, instant(2023_y / 12 / 30), instant(2024_y / 1 / 2), zone());
    ASSERT_EQ(turn.size(), 4u);
    EXPECT_EQ(turn[2].day, instant(2024_y / 1 / 1));
    EXPECT_EQ(ReportService::dailyTrend(std::vector<Txn>{}, instant(2024_y / 2 / 1), instant(2024_y / 2 / 29), zone()).size(),
              29u);
}

// The text has the name, total and percentage but no icon or colour, so tests that care about
// those compare whole buckets as well.
std::vector<std::string> bucketTexts(const std::vector<ReportBucket>& buckets) {
    std::vector<std::string> out;
    for (const auto& b : buckets) out.push_back(b.toString());
    return out;
}

TEST(ReportService, ByCategoryRanksBucketsAndGathersUncategorized) {
    const std::vector<Category> categories{
        {"FOOD", "Food"}, {"RENT", "Rent", "🏠", "#6B7CFF"}, {"PAY", "Salary"}, {"FOOD", "Groceries", "🛒", "#3C9D63"}};
    const std::vector<Txn> txns{
        {"expense", 2000, instant(2024_y / 4 / 2), "FOOD"},
        {"expense", 500, instant(2024_y / 4 / 2)},                    // no category
        {"expense", 300, instant(2024_y / 4 / 3), "ARCHIVED"},        // not in the list
        {"expense", 10000, instant(2024_y / 4 / 4), "RENT"},
        {"income", 90000, instant(2024_y / 4 / 4), "PAY"},            // incomes never count
        {"transfer", 4000, instant(2024_y / 4 / 4), "RENT"},          // nor transfers
        {"expense", 200, instant(2024_y / 4 / 9)},
        deleted({"expense", 7000, instant(2024_y / 4 / 9), "FOOD"}),
        {"expense", 800, instant(2024_y / 5 / 1), "FOOD"},            // outside
    };
    // Only 13000 of live expenses in April count. Rent is 10000 / 13000 = 76.9, so 77; Groceries
    // 2000 / 13000 = 15.4, so 15; the rest 1000 / 13000 = 7.7, so 8. That rest is 500 + 200
    // without a category and 300 whose category is not in the list.
    const auto buckets = ReportService::byCategory(txns, categories, instant(kApr1), instant(kApr30), zone());
    EXPECT_EQ(bucketTexts(buckets), (std::vector<std::string>{
                                        "ReportBucket(Rent, total: 10000, pct: 77)",
                                        "ReportBucket(Groceries, total: 2000, pct: 15)",
                                        "ReportBucket(Uncategorized, total: 1000, pct: 8)",
                                    }));
    EXPECT_EQ(buckets[0], (ReportBucket{"Rent", "🏠", "#6B7CFF", 10000, 77}));
    // A later category row with the same ulid replaces the earlier one.
    EXPECT_EQ(buckets[1], (ReportBucket{"Groceries", "🛒", "#3C9D63", 2000, 15}));
    // The gathered bucket has no category row to take its look from, so its name, icon and colour
    // are the service's own.
    EXPECT_EQ(buckets[2], (ReportBucket{"Uncategorized", "🔖", "#7B8794", 1000, 8}));

    // Categories without spending get no bucket, so a list of incomes alone gives an empty result
    // and no division by a zero whole.
    EXPECT_TRUE(ReportService::byCategory(std::vector<Txn>{{"income", 5, instant(kApr1)}}, categories, instant(kApr1),
                                          instant(kApr30), zone())
                    .empty());
}

TEST(ReportService, ByCategoryPercentsRoundHalfAwayAndTiesSortByName) {
    const std::vector<Category> categories{{"A", "apple"}, {"B", "Banana"}, {"C", "cherry"}, {"D", "Date"}};
    const std::vector<Txn> eighths{{"expense", 1, instant(kApr1), "A"}, {"expense", 7, instant(kApr1), "B"}};
    const auto split = ReportService::byCategory(eighths, categories, instant(kApr1), instant(kApr1), zone());
    // 7 of 8 is 87.5 and 1 of 8 is 12.5; both halves go up, to 88 and 13. The shares then add up
    // to 101, as they are not adjusted to make 100.
    EXPECT_EQ(bucketTexts(split), (std::vector<std::string>{"ReportBucket(Banana, total: 7, pct: 88)",
                                                            "ReportBucket(apple, total: 1, pct: 13)"}));

    // Equal totals: capitals first (code-unit order), and thirds round on their own.
    const std::vector<Txn> thirds{
        {"expense", 100, instant(kApr1), "C"}, {"expense", 100, instant(kApr1), "A"}, {"expense", 100, instant(kApr1), "B"}};
    // The rows are given as cherry, apple, Banana, so the result can't be the input order. "B" is
    // 0x42 and "a" is 0x61, which puts Banana first. Three times 33 makes 99.
    EXPECT_EQ(bucketTexts(ReportService::byCategory(thirds, categories, instant(kApr1), instant(kApr1), zone())),
              (std::vector<std::string>{"ReportBucket(Banana, total: 100, pct: 33)",
                                        "ReportBucket(apple, total: 100, pct: 33)",
                                        "ReportBucket(cherry, total: 100, pct: 33)"}));

    // Names compare by UTF-16 code units: U+FF21 (one unit) sorts after U+1F600 (a surrogate pair).
    const std::vector<Category> wide{{"X", "\uFF21"}, {"Y", "\U0001F600"}};
    // Equal totals leave the name to decide. U+1F600 starts with the unit 0xD83D, which is below
    // 0xFF21; comparing UTF-8 bytes or whole code points would give the opposite order.
    const std::vector<Txn> same{{"expense", 5, instant(kApr1), "X"}, {"expense", 5, instant(kApr1), "Y"}};
    const auto ordered = ReportService::byCategory(same, wide, instant(kApr1), instant(kApr1), zone());
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].name, "\U0001F600");
}

// A stored amount beyond range makes each figure it would go into unknown, never wrapped;
// the figures it stays out of are exact. A bucket's share of an unknown whole is 0.
TEST(ReportService, FiguresWithAnAmountBeyondRangeAreUnknownNotWrapped) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The largest amount a single row may hold and still be counted. Sums may go above it, as the
    // case with 3 * kTop shows.
    constexpr std::int64_t kTop = kMaxAmountMinor;
    constexpr std::int64_t kUnknown = kUnknownMinor;
    const std::vector<Category> categories{{"FOOD", "Food"}, {"RENT", "Rent"}};
    const TimePoint day2 = instant(2024_y / 4 / 2);
    const TimePoint day3 = instant(2024_y / 4 / 3);
    // One set of rows with what each of the three figures must give for it.
    struct Case {
        const char* what;
        std::vector<Txn> txns;
        ReportSummary summary;
        // The expected trend totals for 2 and 3 April, not the instants of the same names above,
        // which the rows use.
        std::int64_t day2;
        std::int64_t day3;
        std::vector<std::string> buckets;
    };
    // In the first case the spending is unknown, so Rent keeps its exact 1000 but has a share of
    // 0, and it ranks before the unknown bucket. In the second only the earned sum is unknown, and
    // the spending is split as usual. In the third a plain 64-bit sum would wrap to -2. In the
    // fifth the shares are 2 / 3 = 67 and 1 / 3 = 33. In the sixth the deleted row is left out
    // before its amount can matter.
    const Case cases[] = {
        {"an expense of the smallest number",
         {{"expense", kMin, day2, "FOOD"}, {"expense", 1000, day3, "RENT"}, {"income", 500, day3}},
         {kUnknown, 500, 3},
         kUnknown,
         1000,
         {"ReportBucket(Rent, total: 1000, pct: 0)", "ReportBucket(Food, total: " + std::to_string(kUnknown) + ", pct: 0)"}},
        {"an income of the largest number",
         {{"income", kMax, day2}, {"expense", 300, day2, "FOOD"}},
         {300, kUnknown, 2},
         300,
         0,
         {"ReportBucket(Food, total: 300, pct: 100)"}},
        {"two of the largest number in one bucket",
         {{"expense", kMax, day2, "FOOD"}, {"expense", kMax, day2, "FOOD"}},
         {kUnknown, 0, 2},
         kUnknown,
         0,
         {"ReportBucket(Food, total: " + std::to_string(kUnknown) + ", pct: 0)"}},
        {"one minor unit past the range",
         {{"expense", kTop + 1, day3}},
         {kUnknown, 0, 1},
         0,
         kUnknown,
         {"ReportBucket(Uncategorized, total: " + std::to_string(kUnknown) + ", pct: 0)"}},
        {"the range's ends add up exactly",
         {{"expense", kTop, day2, "FOOD"}, {"expense", kTop, day2, "FOOD"}, {"expense", kTop, day3, "RENT"}},
         {3 * kTop, 0, 3},
         2 * kTop,
         kTop,
         {"ReportBucket(Food, total: " + std::to_string(2 * kTop) + ", pct: 67)",
          "ReportBucket(Rent, total: " + std::to_string(kTop) + ", pct: 33)"}},
        {"a deleted row beyond range",
         {deleted({"expense", kMin, day2, "FOOD"}), {"expense", 100, day2, "FOOD"}},
         {100, 0, 1},
         100,
         0,
         {"ReportBucket(Food, total: 100, pct: 100)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportService::summary(c.txns, instant(kApr1), instant(kApr30), zone()), c.summary) << c.what;
        const auto trend = ReportService::dailyTrend(c.txns, instant(kApr1), instant(kApr30), zone());
        ASSERT_EQ(trend.size(), 30u);
        // The trend starts on 1 April, so index 1 is the 2nd and index 2 the 3rd.
        EXPECT_EQ(trend[1].total, c.day2) << c.what;
        EXPECT_EQ(trend[2].total, c.day3) << c.what;
        // No case has a row on 1 April: an unknown total on one day must not spread to its
        // neighbours.
        EXPECT_EQ(trend[0].total, 0) << c.what;
        EXPECT_EQ(bucketTexts(ReportService::byCategory(c.txns, categories, instant(kApr1), instant(kApr30), zone())),
                  c.buckets)
            << c.what;
    }
}

}  // namespace
