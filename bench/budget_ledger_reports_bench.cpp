// The ledger's regrouping of 10,000 transactions of one month after one new row (hiding
// pending rows, grouping by day with the day totals, building the texts of the 20 rows a
// screen shows; the others are built when they scroll into view), and the month report from
// 10,000 transactions of a year (summary, daily trend, categories and the smooth curve),
// each against a plain loop over the same rows in the same samples. Prints the medians,
// the 99th percentiles, the ratios and whether each fits one 16 ms frame.

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <date/tz.h>

#include "bench/bench_support.h"
#include "platform/time/local_zone.h"
#include "budget/app/filters.h"
#include "budget/features/ledger/ledger_view.h"
#include "budget/features/reports/report_view.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTransactions = 10000;
constexpr int kSamples = 200;

// Row `i` lies the fraction i / kTransactions of `spread` before `newest`, so a rising `i` gives a
// list sorted newest first.
budget::TransactionRow row(int i, budget::TimePoint newest, std::chrono::hours spread) {
    budget::TransactionRow t;
    t.ulid = "T" + std::to_string(i);
    t.accountUlid = "F" + std::to_string(i % 8);
    t.categoryUlid = "C" + std::to_string(i % 12);
    // The test by 7 comes first: 161 divides by both 7 and 23 and becomes income, while 23 becomes
    // a transfer. Row 0 is income too, so the row added in each ledger sample leaves the plain
    // loop's sum unchanged.
    t.type = i % 7 == 0 ? "income" : (i % 23 == 0 ? "transfer" : "expense");
    // The next folio around the ring, so a transfer's two ends differ: row 23 goes from F7 to F0.
    if (t.type == "transfer") t.destAccountUlid = "F" + std::to_string((i + 1) % 8);
    t.amountMinor = 100 + i % 5000;
    t.currency = "USD";
    t.note = i % 3 == 0 ? std::optional<std::string>("Note " + std::to_string(i)) : std::nullopt;
    // Multiplying before dividing matters because these are whole hours: 648 / 10000 alone would
    // be 0 and put each row at `newest`. With 648 hours, rows 1 to 15 still come out at 0 and row
    // 16 is the first one an hour back.
    t.occurredOn = platform::sql::DateTime::utc(newest - spread * i / kTransactions);
    return t;
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Both lists need at least one sample, since `percentile` reads an element by index. With 200
// samples the median is sorted element 100 and the 99th percentile element 197. A plain median of
// 0 prints the ratio as 0.0 instead of dividing by it.
void report(const char* what, const std::vector<double>& work, const std::vector<double>& plain) {
    const double w = bench::percentile(work, 0.5);
    const double p = bench::percentile(plain, 0.5);
    std::printf("%s: median %.3f ms, p99 %.3f ms; plain loop median %.3f ms; ratio %.1f; within 16 ms: %s\n", what, w,
                bench::percentile(work, 0.99), p, p > 0 ? w / p : 0.0, w <= 16.0 ? "yes" : "no");
}

}  // namespace

int main() {
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const date::time_zone* zone = platform::time::localZone();
    const budget::DateRange month = budget::DateRange::month(now, zone);
    // The report's plain loop ends the month 24 hours after `month.to`, so a time 20 hours after
    // it still counts.
    const budget::TimePoint lastDay = month.to + std::chrono::hours(20);

    std::map<std::string, budget::AccountRow> accounts;
    std::map<std::string, budget::CategoryRow> categories;
    std::vector<budget::CategoryRow> categoryList;
    for (int f = 0; f < 8; ++f) accounts["F" + std::to_string(f)].name = "Folio " + std::to_string(f);
    for (int c = 0; c < 12; ++c) {
        budget::CategoryRow k;
        k.ulid = "C" + std::to_string(c);
        k.name = "Category " + std::to_string(c);
        categories[k.ulid] = k;
        categoryList.push_back(k);
    }
    std::map<std::string, std::vector<budget::TransactionItemRow>> items;
    // The lookups take the addresses of the three maps, so the maps are declared first and outlive
    // them. `items` stays empty: no transaction here is split.
    const budget::LedgerLookups lookups{&categories, &accounts, &items, "USD", zone};

    // The ledger: one month, newest first.
    std::vector<budget::TransactionRow> monthRows;
    // Numbering starts at 1 and leaves T0 for the row each sample adds. A spread of 27 days keeps
    // the oldest row inside even a 28-day month.
    for (int i = 0; i < kTransactions; ++i) monthRows.push_back(row(i + 1, lastDay, std::chrono::hours(24 * 27)));
    // Both are expenses near the top of the list. The plain loop skips them as well, so the two
    // sides pass over the same rows.
    const std::set<std::string> pending{"T5", "T50"};
    std::vector<double> regroup, plainMonth;
    std::size_t sink = 0;
    for (int s = 0; s < kSamples; ++s) {
        // Added before the clock starts, so shifting 10,000 rows is not measured. Row 0 lands
        // exactly on `lastDay` whatever the spread.
        monthRows.insert(monthRows.begin(), row(0, lastDay, std::chrono::hours(1)));
        const auto a = Clock::now();
        const auto visible = budget::visibleRows(monthRows, pending);
        const auto days = budget::groupByDay(visible, now, "USD", zone);
        std::vector<budget::LedgerRowView> views;
        for (std::size_t i = 0; i < 20 && i < visible.size(); ++i) views.push_back(budget::ledgerRow(visible[i], lookups));
        const auto b = Clock::now();
        std::int64_t spent = 0;
        for (const auto& t : monthRows) {
            if (!pending.count(t.ulid) && t.type == "expense") spent += t.amountMinor;
        }
        const auto c = Clock::now();
        // Feeding the results into a printed sum keeps the compiler from dropping the measured
        // work.
        sink += days.size() + views.size() + static_cast<std::size_t>(spent % 7);
        regroup.push_back(ms(a, b));
        plainMonth.push_back(ms(b, c));
        // Taken out again so that each sample measures 10,001 rows.
        monthRows.erase(monthRows.begin());
    }
    report("ledger regroup (10,000 rows of a month)", regroup, plainMonth);

    // The report: one month out of a year.
    std::vector<budget::TransactionRow> yearRows;
    // Over a year the rows lie about 0.88 hours apart, so only some 845 of them fall in a 31-day
    // month and the rest must be filtered out.
    for (int i = 0; i < kTransactions; ++i) yearRows.push_back(row(i + 1, lastDay, std::chrono::hours(24 * 365)));
    std::vector<double> reports, plainYear;
    for (int s = 0; s < kSamples; ++s) {
        const auto a = Clock::now();
        const auto summary = budget::ReportService::summary(yearRows, month.from, month.to, zone);
        const auto trend = budget::ReportService::dailyTrend(yearRows, month.from, month.to, zone);
        const auto buckets = budget::ReportService::byCategory(yearRows, categoryList, month.from, month.to, zone);
        // Copying the day totals into doubles is timed with the report, as the curve takes its
        // points in that form.
        std::vector<double> ys;
        for (const auto& d : trend) ys.push_back(static_cast<double>(d.total));
        const auto curve = budget::trendCurve(ys);
        const auto b = Clock::now();
        std::int64_t spent = 0;
        for (const auto& t : yearRows) {
            const auto at = t.occurredOn.instant();
            // The added day makes the end exclusive and takes in the whole last day, where the
            // newest rows lie.
            if (at >= month.from && at < month.to + std::chrono::hours(24) && t.type == "expense") spent += t.amountMinor;
        }
        const auto c = Clock::now();
        sink += static_cast<std::size_t>(summary.count) + buckets.size() + curve.size() + static_cast<std::size_t>(spent % 7);
        reports.push_back(ms(a, b));
        plainYear.push_back(ms(b, c));
    }
    report("month report with curve (10,000 rows of a year)", reports, plainYear);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
