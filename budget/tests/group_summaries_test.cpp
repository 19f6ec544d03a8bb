/*
 * Checks the sums and the ordering behind a group's summary: the total, what each person paid and
 * owes, the categories and the days. Expenses are built by hand as plain facts and given to
 * totalSummary, which counts them all, or to monthSummary, which keeps those of one calendar month
 * and carries a budget. YearMonth supplies the month arithmetic and the test of whether a time
 * falls inside. Nothing here needs a store, a server or a time zone, because times are local.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/domain/group_summaries.h"

using namespace budget;
using namespace date::literals;
using namespace std::chrono_literals;
using Minor = OrderedMap<std::string, int64_t>;

namespace {

date::local_time<std::chrono::microseconds> at(date::year_month_day day, std::chrono::minutes time) {
    return date::local_days{day} + time;
}

// By default an expense has no category and falls at noon on 10 March 2026, so tests that are not
// about dates put everything on one day. payers stays empty, and then paidBy counts as having paid
// the whole amount.
SharedExpenseFact fact(std::string ulid, std::string paidBy, int64_t amount, Minor shares,
                       std::optional<std::string> category = std::nullopt,
                       date::local_time<std::chrono::microseconds> when = at(2026_y / 3 / 10, 12h)) {
    SharedExpenseFact f;
    f.ulid = std::move(ulid);
    f.paidBy = std::move(paidBy);
    f.amount = amount;
    f.shares = std::move(shares);
    f.categoryUlid = std::move(category);
    f.occurredOn = when;
    return f;
}

// Keeps the order of the day's list, so a comparison with the result checks the sorting as well as
// the contents.
std::vector<std::string> ulidsOf(const DayExpenses& day) {
    std::vector<std::string> out;
    for (const auto& e : day.expenses) out.push_back(e.ulid);
    return out;
}

}  // namespace

TEST(YearMonth, StepsCompareAndPrint) {
    const YearMonth march{2026, 3};
    EXPECT_EQ(march.toString(), "2026-03");
    EXPECT_EQ((YearMonth{2026, 12}.toString()), "2026-12");
    EXPECT_EQ((YearMonth{2026, 12}.add(1)), (YearMonth{2027, 1}));
    EXPECT_EQ((YearMonth{2026, 1}.add(-1)), (YearMonth{2025, 12}));
    // Steps cross several years in both directions: 15 months back from March 2026 is 12 to March
    // 2025 and 3 more to December 2024, and 22 months on is January 2028.
    EXPECT_EQ(march.add(-15), (YearMonth{2024, 12}));
    EXPECT_EQ(march.add(22), (YearMonth{2028, 1}));
    EXPECT_EQ(march.add(0), march);
    // The year is compared before the month, so December 2025 comes before January 2026 although
    // 12 is greater than 1.
    EXPECT_LT((YearMonth{2025, 12}), (YearMonth{2026, 1}));
    EXPECT_LT((YearMonth{2026, 2}), march);

    EXPECT_EQ(march.first(), date::local_days{2026_y / 3 / 1});
    EXPECT_EQ(YearMonth::of(at(2026_y / 3 / 31, 23h + 30min)), march);
    // The month runs up to, but not including, midnight on the first of the next one. The same
    // month of another year is outside too.
    EXPECT_TRUE(march.contains(at(2026_y / 3 / 31, 23h + 59min)));
    EXPECT_FALSE(march.contains(at(2026_y / 4 / 1, 0min)));
    EXPECT_FALSE(march.contains(at(2025_y / 3 / 15, 0min)));
}

TEST(GroupSummary, EmptyListListsEveryMemberInUlidOrder) {
    // Members without expenses are still listed, with zeros. The lower-case id sorts between the
    // other two, so letter case is ignored; a plain byte comparison would put it last.
    const auto summary = totalSummary({}, {"01HC", "01hb", "01HA"});
    EXPECT_EQ(summary.total, 0);
    EXPECT_EQ(summary.budget, std::nullopt);
    EXPECT_TRUE(summary.categories.empty());
    EXPECT_TRUE(summary.days.empty());
    EXPECT_EQ(summary.people,
              (std::vector<MemberMonth>{{"01HA", 0, 0}, {"01hb", 0, 0}, {"01HC", 0, 0}}));
}

TEST(GroupSummary, PaidAndOwedPerPersonIncludingFormerMembers) {
    const std::vector<SharedExpenseFact> expenses = {
        fact("01E1", "01HA", 3000, {{"01HA", 1000}, {"01HB", 1000}, {"01HOLD", 1000}}),
        // Several payers: paidBy does not count.
        [] {
            auto f = fact("01E2", "01HC", 2000, {{"01HA", 1000}, {"01HB", 1000}});
            f.payers = {{"01HB", 1500}, {"01HOLD", 500}};
            return f;
        }(),
    };
    // The first expense gives 01HA 3000 paid, and the second gives 01HB 1500 and 01HOLD 500,
    // leaving 01HC with nothing. The order is by amount paid, largest first, which puts 01HOLD
    // ahead of 01HC. 01HOLD is not in the member list but appears because the expenses name it.
    // Paid and owed both add up to 5000.
    const auto summary = totalSummary(expenses, {"01HB", "01HA", "01HC"});
    EXPECT_EQ(summary.total, 5000);
    EXPECT_EQ(summary.people, (std::vector<MemberMonth>{
                                  {"01HA", 3000, 2000},
                                  {"01HB", 1500, 2000},
                                  {"01HOLD", 500, 1000},
                                  {"01HC", 0, 0},
                              }));
}

TEST(GroupSummary, CategoriesLargestFirstUncategorisedLastOnTies) {
    const std::vector<SharedExpenseFact> expenses = {
        fact("01E1", "A", 1200, {{"A", 1200}}, std::nullopt),
        fact("01E2", "A", 1200, {{"A", 1200}}, "01HCB"),
        fact("01E3", "A", 1000, {{"A", 1000}}, "01HCZ"),
        fact("01E4", "A", 1200, {{"A", 1200}}, "01hca"),
        fact("01E5", "A", 900, {{"A", 900}}, "01HCZ"),
    };
    const auto summary = totalSummary(expenses, {"A"});
    // The two 01HCZ expenses add up to 1000 + 900 = 1900 and lead. The other three tie at 1200:
    // ids go in order regardless of letter case, and the expense without a category comes last
    // although it was first in the input.
    EXPECT_EQ(summary.categories, (std::vector<CategoryTotal>{
                                      {"01HCZ", 1900},
                                      {"01hca", 1200},
                                      {"01HCB", 1200},
                                      {std::nullopt, 1200},
                                  }));
}

TEST(GroupSummary, DaysNewestFirstAndMonthsSplitAtMidnight) {
    const std::vector<SharedExpenseFact> expenses = {
        fact("01E1", "A", 100, {{"A", 100}}, {}, at(2026_y / 3 / 31, 23h + 30min)),
        fact("01E2", "A", 200, {{"A", 200}}, {}, at(2026_y / 4 / 1, 10min)),
        fact("01e3", "A", 300, {{"A", 300}}, {}, at(2026_y / 3 / 31, 8h)),
        fact("01E0", "A", 400, {{"A", 400}}, {}, at(2026_y / 3 / 2, 8h)),
    };
    const auto all = totalSummary(expenses, {"A"});
    ASSERT_EQ(all.days.size(), 3u);
    EXPECT_EQ(all.days[0].day, date::local_days{2026_y / 4 / 1});
    EXPECT_EQ(all.days[1].day, date::local_days{2026_y / 3 / 31});
    // The id decides, not the time of day: 01e3 was spent at 8:00 and 01E1 at 23:30, yet 01e3
    // comes first. Letter case plays no part here either.
    EXPECT_EQ(ulidsOf(all.days[1]), (std::vector<std::string>{"01e3", "01E1"}));  // ULIDs newest first
    EXPECT_EQ(all.days[1].total, 400);
    EXPECT_EQ(all.days[2].day, date::local_days{2026_y / 3 / 2});

    // March takes 100 + 300 + 400 = 800 and leaves out the 200 spent ten minutes into 1 April. The
    // budget is passed through unchanged.
    const auto march = monthSummary(expenses, {2026, 3}, 50000, {"A"});
    EXPECT_EQ(march.total, 800);
    EXPECT_EQ(march.budget, 50000);
    ASSERT_EQ(march.days.size(), 2u);
    EXPECT_EQ(march.days[0].day, date::local_days{2026_y / 3 / 31});

    const auto april = monthSummary(expenses, {2026, 4}, std::nullopt, {"A"});
    EXPECT_EQ(april.total, 200);
    EXPECT_EQ(april.people, (std::vector<MemberMonth>{{"A", 200, 200}}));
}
