// A household's page with 10,000 expenses over three years among four people: rebuilt after
// one new expense as the page does on every emission of its group (a copy of the group
// taken from the live value, the balances over all expenses and payments, and the page of
// the month shown with its summary, breakdowns, days and lines), against a plain loop over
// the same expenses summing their amounts, in the same samples. Prints the medians, the
// 99th percentiles, the ratio of the medians and whether the rebuild fits one 16 ms frame.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "budget/features/shared/group_detail.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kExpenses = 10000;
constexpr int kSamples = 200;
constexpr int kDays = 3 * 365;

const char* const kPeople[] = {"M-ME", "M-ANN", "M-BEN", "M-CY"};

platform::sql::DateTime benchDay(int n) {
    const auto day = date::sys_days{date::year{2024} / 1 / 1} + date::days{n % kDays} + std::chrono::hours(12);
    return platform::sql::DateTime::utc(std::chrono::time_point_cast<std::chrono::microseconds>(day));
}

void addBenchExpense(budget::SharedGroupBundle& g, int n, bool newest = true) {
    budget::SharedExpenseRow e;
    e.ulid = "E" + std::to_string(100000 + n);
    e.groupUlid = g.group.ulid;
    e.paidByMemberUlid = kPeople[n % 4];
    e.amountMinor = 1000 + (n * 37) % 9000;
    e.occurredOn = benchDay(n);
    e.categoryUlid = "C" + std::to_string(n % 8);
    e.note = n % 3 == 0 ? std::optional<std::string>("Groceries") : std::nullopt;
    e.splitMode = n % 5 == 0 ? "funder" : "equal";
    e.dirty = n % 50 == 0;
    std::map<std::string, std::int64_t> shares;
    std::int64_t left = e.amountMinor;
    for (int i = 0; i < 4; ++i) {
        const std::int64_t share = i == 3 ? left : e.amountMinor / 4;
        shares[kPeople[i]] = share;
        left -= share;
    }
    g.shares[e.ulid] = std::move(shares);
    // Newest first, as the store gives them.
    if (newest) {
        g.expenses.insert(g.expenses.begin(), std::move(e));
    } else {
        g.expenses.push_back(std::move(e));
    }
}

}  // namespace

int main() {
    budget::SharedGroupBundle home;
    home.group.ulid = "G";
    home.group.kind = "household";
    home.group.name = "Home";
    home.group.currency = "EUR";
    home.group.monthlyBudgetMinor = 250000;
    home.group.funderMemberUlid = "M-ME";
    home.group.myMemberUlid = "M-ME";
    home.group.myRole = "owner";
    for (const char* ulid : kPeople) {
        budget::SharedMemberRow m;
        m.ulid = ulid;
        m.groupUlid = "G";
        m.status = "active";
        m.name = std::string("Person ") + ulid;
        home.members.push_back(std::move(m));
    }
    for (int c = 0; c < 8; ++c) {
        budget::SharedCategoryRow row;
        row.ulid = "C" + std::to_string(c);
        row.name = "Category " + std::to_string(c);
        row.icon = "🛒";
        row.color = "#3366CC";
        home.categories.push_back(std::move(row));
    }
    for (int n = kExpenses - 1; n >= 0; --n) addBenchExpense(home, n, false);
    for (int s = 0; s < 60; ++s) {
        budget::SharedSettlementRow row;
        row.ulid = "S" + std::to_string(s);
        row.fromMemberUlid = kPeople[1 + s % 3];
        row.toMemberUlid = "M-ME";
        row.amountMinor = 5000;
        row.occurredOn = benchDay(s * 18);
        home.settlements.push_back(std::move(row));
    }

    const budget::GroupDetailState state{budget::YearMonth{2026, 6}, false};
    const budget::TimePoint now = benchDay(kDays - 1).instant();
    std::vector<double> rebuild;
    std::vector<double> plain;
    std::int64_t sink = 0;
    for (int s = 0; s < kSamples; ++s) {
        addBenchExpense(home, kExpenses + s);

        const auto a = Clock::now();
        const budget::GroupMoney money(home);
        const budget::GroupDetailPage page = budget::buildGroupDetail(money, state, now);
        const auto b = Clock::now();
        std::int64_t total = 0;
        for (const auto& e : home.expenses) total += e.amountMinor;
        const auto c = Clock::now();

        sink += total + page.totalMinor + money.mine().net + static_cast<std::int64_t>(page.days.size());
        rebuild.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        plain.push_back(std::chrono::duration<double, std::milli>(c - b).count());
    }
    const double rebuildMedian = bench::percentile(rebuild, 0.5);
    const double plainMedian = bench::percentile(plain, 0.5);
    std::printf("group page rebuild: median %.3f ms, p99 %.3f ms\n", rebuildMedian, bench::percentile(rebuild, 0.99));
    std::printf("plain loop:         median %.3f ms, p99 %.3f ms\n", plainMedian, bench::percentile(plain, 0.99));
    std::printf("ratio of medians:   %.1f\n", plainMedian > 0 ? rebuildMedian / plainMedian : 0.0);
    std::printf("within one 16 ms frame: %s\n", rebuildMedian <= 16.0 ? "yes" : "no");
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
