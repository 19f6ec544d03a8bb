// The budget dashboard's figures over 10,000 transactions of one year in 8 folios and 12
// categories: rebuilt after one new row (month figures, your money, the recent rows by
// day), against a plain loop over the same rows summing this month, in the same samples.
// Prints the medians, the 99th percentiles, the ratio of the medians and whether the
// rebuild fits one 16 ms frame.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <date/tz.h>

#include "bench/bench_support.h"
#include "platform/time/local_zone.h"
#include "budget/app/filters.h"
#include "budget/features/dashboard/dashboard_figures.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTransactions = 10000;
constexpr int kSamples = 200;

budget::TransactionRow row(int i, budget::TimePoint now) {
    budget::TransactionRow t;
    t.ulid = "T" + std::to_string(i);
    t.accountUlid = "F" + std::to_string(i % 8);
    t.categoryUlid = "C" + std::to_string(i % 12);
    t.type = i % 7 == 0 ? "income" : (i % 23 == 0 ? "transfer" : "expense");
    if (t.type == "transfer") t.destAccountUlid = "F" + std::to_string((i + 1) % 8);
    t.amountMinor = 100 + i % 5000;
    t.currency = "USD";
    t.note = i % 3 == 0 ? std::optional<std::string>("Note " + std::to_string(i)) : std::nullopt;
    // Newest first, spread over the last year.
    t.occurredOn = platform::sql::DateTime::utc(now - std::chrono::hours(i * 365 * 24 / kTransactions));
    return t;
}

}  // namespace

int main() {
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    budget::DashboardInputs in;
    in.currency = "USD";
    in.now = now;
    in.zone = platform::time::localZone();
    for (int f = 0; f < 8; ++f) {
        budget::AccountRow a;
        a.ulid = "F" + std::to_string(f);
        a.name = "Folio " + std::to_string(f);
        a.tracked = f % 2 == 0;
        in.accounts.push_back(a);
        in.accountByUlid[a.ulid] = a;
        in.balances[a.ulid] = 1000 * f;
    }
    for (int c = 0; c < 12; ++c) {
        budget::CategoryRow k;
        k.ulid = "C" + std::to_string(c);
        k.name = "Category " + std::to_string(c);
        in.categoryByUlid[k.ulid] = k;
    }
    for (int i = 0; i < kTransactions; ++i) in.transactions.push_back(row(i + 1, now));

    const budget::DateRange month = budget::DateRange::month(now, in.zone);
    std::vector<double> rebuild;
    std::vector<double> plain;
    std::int64_t sink = 0;
    for (int s = 0; s < kSamples; ++s) {
        // One new row at the top, as a new transaction arrives.
        in.transactions.insert(in.transactions.begin(), row(0, now));

        const auto a = Clock::now();
        const budget::DashboardFigures figures = budget::buildDashboard(in);
        const auto b = Clock::now();
        std::int64_t spent = 0;
        for (const auto& t : in.transactions) {
            const auto at = t.occurredOn.instant();
            if (at >= month.from && at < month.to + std::chrono::hours(24) && t.type == "expense") spent += t.amountMinor;
        }
        const auto c = Clock::now();

        sink += figures.spent + spent + static_cast<std::int64_t>(figures.recent.size());
        rebuild.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        plain.push_back(std::chrono::duration<double, std::milli>(c - b).count());
        in.transactions.erase(in.transactions.begin());
    }
    const double rebuildMedian = bench::percentile(rebuild, 0.5);
    const double plainMedian = bench::percentile(plain, 0.5);
    std::printf("dashboard rebuild: median %.3f ms, p99 %.3f ms\n", rebuildMedian, bench::percentile(rebuild, 0.99));
    std::printf("plain loop:        median %.3f ms, p99 %.3f ms\n", plainMedian, bench::percentile(plain, 0.99));
    std::printf("ratio of medians:  %.1f\n", plainMedian > 0 ? rebuildMedian / plainMedian : 0.0);
    std::printf("within one 16 ms frame: %s\n", rebuildMedian <= 16.0 ? "yes" : "no");
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
