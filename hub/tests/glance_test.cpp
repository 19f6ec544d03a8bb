/*
 * These tests run the live figures of `Glance`, tasks due and money spent today, against real
 * SQLite files in a temporary folder, with the zone pinned to Berlin and the clock supplied by the
 * fixture. A test sets the time, opens a watch whose listeners record into an `Emissions`, writes
 * rows through `HubData`, and waits for the watch to report the new figure. To wait for the effect
 * of a write, the number of values seen must be taken before that write and then passed to `next`.
 */
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <date/date.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/core/money_sum.h"
#include "hub/src/data/glance.h"
#include "hub/src/data/hub_data.h"
#include "platform/sql/date_time.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace date::literals;
using namespace std::chrono_literals;
using hub::Glance;
using hub::HubData;
using platform::sql::DateTime;

// Local wall time in the pinned zone.
DateTime at(date::local_days day, std::chrono::minutes time = 0min) {
    return DateTime::fromLocalTime(date::local_time<std::chrono::microseconds>(day + time));
}
// Calendar dates go through the `local_days` overload, which the tests also call directly when
// they need day arithmetic such as the day after.
DateTime at(date::year_month_day day, std::chrono::minutes time = 0min) { return at(date::local_days(day), time); }

DateTime utc(date::sys_days day, std::chrono::minutes time) {
    return DateTime::utc(std::chrono::sys_time<std::chrono::microseconds>(day + time));
}

// What a glance watch has emitted so far.
struct Emissions {
    // Every emission is kept, repeats included, so the size of this vector tells how far the watch
    // has got.
    std::vector<std::int64_t> values;
    std::vector<std::string> errors;

    // The callback holds `this`, so the object must stay in place and outlive the watch. The tests
    // declare it before the watch, which is therefore destroyed first.
    Glance::Listener listener() {
        return [this](const std::int64_t& v) { values.push_back(v); };
    }
    Glance::ErrorListener errorListener() {
        return [this](std::exception_ptr error) {
            try {
                // An `exception_ptr` can't be inspected directly; rethrowing it is the way to
                // reach the message.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                errors.emplace_back(e.what());
            }
        };
    }
    // The value emitted after `before` emissions had been seen.
    std::optional<std::int64_t> next(std::size_t before) {
        // An error also ends the wait, so a failing watch does not have to run into the timeout.
        // The empty result then differs from any expected number and fails the comparison.
        if (!testkit::waitUntil([&] { return values.size() > before || !errors.empty(); })) return std::nullopt;
        // Returns the newest value, not the one right after `before`: if two emissions arrived
        // during the wait, the first is skipped.
        return values.size() > before ? std::optional(values.back()) : std::nullopt;
    }
};

// The test tables fill this by position, so the order of the three flags matters: `{"completed",
// due, false, true}` means not deleted but completed.
struct Task {
    const char* what;
    std::optional<DateTime> due;
    bool deleted = false;
    bool completed = false;
    bool completedByMe = false;
};

struct Txn {
    const char* what;
    std::string type;
    // Counted in hundredths for the euro rows here: 1250 is 12.50 EUR.
    std::int64_t amountMinor;
    std::string currency;
    DateTime occurredOn;
    bool deleted = false;
};

class GlanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before any call to `at`, which reads wall times in this zone. That is why the
        // row tables are built inside the test bodies and not as globals.
        platform::sql::setLocalZone(date::locate_zone("Europe/Berlin"));
        data = HubData::open(fs::path(dir.path()) / "data");
    }
    void TearDown() override {
        // Lets go of the databases while their folder still exists, then clears the zone, which is
        // held outside the fixture and would otherwise carry over to later tests.
        data.reset();
        platform::sql::setLocalZone(nullptr);
    }

    void setNow(date::year_month_day day, std::chrono::minutes time) { now = at(day, time).instant(); }

    Glance glance() {
        // The clock reads `now` when it is called, so a later `setNow` also reaches a `Glance`
        // made earlier.
        return Glance(*data, [this] { return std::chrono::system_clock::time_point(now); });
    }

    void write(const Task& task) {
        // Adding the counter to a 1 with twelve zeros and cutting off the leading 1 pads it to
        // twelve digits: counter 7 gives 000000000007. With the 14-character prefix that makes the
        // 26 characters of a ULID, and a fresh one per row keeps the upsert from replacing an
        // earlier row.
        const std::string ulid = "01J0000000TASK" + std::to_string(1000000000000 + ++_counter).substr(1);
        const DateTime created = utc(2025_y / 1 / 1, 0min);
        notes::TasksCompanion row = notes::TasksCompanion::insert(ulid, "01J0000000L1ST000000000000", task.what,
                                                                  created, created);
        if (task.due) row.set(&notes::TaskRow::dueAt, *task.due);
        if (task.deleted) row.set(&notes::TaskRow::deletedAt, created);
        if (task.completed) row.set(&notes::TaskRow::completedAt, created);
        row.set(&notes::TaskRow::completedByMe, task.completedByMe);
        testkit::runTask(data->notesDb().upsertTask(std::move(row)));
    }

    void write(const Txn& txn) {
        const std::string ulid = "01J0000000TXN0" + std::to_string(1000000000000 + ++_counter).substr(1);
        budget::TransactionRow row;
        row.ulid = ulid;
        row.accountUlid = "01J0000000ACC0UNT000000000";
        row.type = txn.type;
        row.amountMinor = txn.amountMinor;
        row.currency = txn.currency;
        row.occurredOn = txn.occurredOn;
        row.updatedAt = txn.occurredOn;
        if (txn.deleted) row.deletedAt = txn.occurredOn;
        testkit::runTask(data->budgetDb().upsertTransaction(budget::tables::transactions.toColumns(row)));
    }

    // Declared before `data` so that it is destroyed after it.
    testkit::TempDir dir;
    std::unique_ptr<HubData> data;
    std::chrono::sys_time<std::chrono::microseconds> now{};

private:
    int _counter = 0;
};

TEST_F(GlanceTest, TasksDueCountsOverdueAndTodaysOpenTasksAsSoonAsTheyAreWritten) {
    setNow(2025_y / 6 / 12, 15h);
    Emissions due;
    auto watch = glance().tasksDue(due.listener(), due.errorListener());
    // Taking the first emission before any write keeps it from being mistaken for the answer to
    // the first row.
    ASSERT_EQ(due.next(0), 0) << "an empty table emits 0";

    const Task rows[] = {
        {"due yesterday, never done", at(2025_y / 6 / 11, 9h)},
        {"due today late", at(2025_y / 6 / 12, 23h + 59min)},
        {"due tomorrow 00:30", at(2025_y / 6 / 13, 30min)},
        {"no due time", std::nullopt},
        {"deleted", at(2025_y / 6 / 12, 9h), true},
        {"completed", at(2025_y / 6 / 12, 9h), false, true},
        {"completed by me only", at(2025_y / 6 / 12, 9h), false, false, true},
    };
    // Running totals, since the rows pile up in one table: the overdue task makes 1, today's late
    // one makes 2, and none of the other five may change that.
    const std::int64_t expected[] = {1, 2, 2, 2, 2, 2, 2};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Rows that leave the total at 2 must still cause an emission. If equal values were
        // suppressed, `next` would time out here.
        const std::size_t seen = due.values.size();
        write(rows[i]);
        EXPECT_EQ(due.next(seen), expected[i]) << rows[i].what;
    }
    EXPECT_TRUE(due.errors.empty());
}

TEST_F(GlanceTest, SpentTodaySumsTodaysExpensesInTheGivenCurrencyOnly) {
    setNow(2025_y / 6 / 12, 15h);
    const auto today = at(2025_y / 6 / 12);
    Emissions eur;
    Emissions usd;
    auto eurWatch = glance().spentToday("EUR", eur.listener(), eur.errorListener());
    auto usdWatch = glance().spentToday("USD", usd.listener(), usd.errorListener());
    ASSERT_EQ(eur.next(0), 0) << "no rows: 0, not an absent sum";
    ASSERT_EQ(usd.next(0), 0);

    struct Step {
        Txn txn;
        std::int64_t eur;
        std::int64_t usd;
    };
    // Each step lists both totals after its row. Only the first and last rows add to EUR, 1250 +
    // 50 = 1300, and only the second adds to USD.
    const Step steps[] = {
        {{"expense 12.50 EUR today", "expense", 1250, "EUR", today}, 1250, 0},
        {{"expense in USD", "expense", 900, "USD", today}, 1250, 900},
        {{"income today", "income", 5000, "EUR", today}, 1250, 900},
        {{"transfer today", "transfer", 700, "EUR", today}, 1250, 900},
        {{"expense yesterday", "expense", 111, "EUR", at(2025_y / 6 / 11)}, 1250, 900},
        {{"expense tomorrow", "expense", 222, "EUR", at(2025_y / 6 / 13)}, 1250, 900},
        {{"deleted expense today", "expense", 333, "EUR", today, true}, 1250, 900},
        {{"second expense today", "expense", 50, "EUR", today}, 1300, 900},
    };
    for (const auto& step : steps) {
        const std::size_t seenEur = eur.values.size();
        // Both watches are expected to emit after every write, even when the row is in the other
        // currency.
        const std::size_t seenUsd = usd.values.size();
        write(step.txn);
        EXPECT_EQ(eur.next(seenEur), step.eur) << step.txn.what;
        EXPECT_EQ(usd.next(seenUsd), step.usd) << step.txn.what;
    }
    EXPECT_TRUE(eur.errors.empty());
}

// Rows stored before amounts were bounded can hold any 64-bit number. Today's sum with one
// of them is unknown: no wrapped figure, and no integer overflow error from the database.
TEST_F(GlanceTest, SpentTodayWithAnAmountBeyondRangeIsUnknownNotWrapped) {
    setNow(2025_y / 6 / 12, 15h);
    const auto today = at(2025_y / 6 / 12);
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kTop = budget::kMaxAmountMinor;
    struct Case {
        const char* currency;
        std::vector<std::int64_t> amounts;
        std::int64_t sum;
    };
    // Each case has its own currency because the rows stay in one table. The minimum plus 500
    // would fit in 64 bits, yet is unknown because one amount is out of range, while two minimums
    // would wrap to a plausible 0. Three amounts at the limit still add up, so the bound applies
    // to each amount and not to the sum.
    const Case cases[] = {
        {"GBP", {kMin, 500}, budget::kUnknownMinor},
        {"CHF", {kMax, 1}, budget::kUnknownMinor},
        {"SEK", {kMin, kMin}, budget::kUnknownMinor},
        {"NOK", {kTop + 1}, budget::kUnknownMinor},
        {"DKK", {kTop, kTop, kTop}, 3 * kTop},
    };
    for (const auto& c : cases) {
        for (const std::int64_t amount : c.amounts) write(Txn{c.currency, "expense", amount, c.currency, today});
        Emissions spent;
        auto watch = glance().spentToday(c.currency, spent.listener(), spent.errorListener());
        EXPECT_EQ(spent.next(0), c.sum) << c.currency;
        // An unknown sum arrives as an ordinary value, not through the error listener.
        EXPECT_EQ(spent.errors, std::vector<std::string>{}) << c.currency;
    }
}

// Today ends at the next calendar midnight, not 24 hours after the last one: a 23-hour
// day must not take in the first hour of tomorrow, a 25-hour day must keep its last hour.
TEST_F(GlanceTest, TodayEndsAtTheNextMidnightOnClockChangeDays) {
    struct Case {
        const char* what;
        date::year_month_day day;
        std::chrono::hours length;
        Task lateToday;
        Task earlyTomorrow;
    };
    // With a fixed 24 hours, the short day would end at 01:00 on 31 March and take in the 00:30
    // task; the long day would end at 23:00 and lose the 23:30 one.
    const Case cases[] = {
        {"spring forward", 2025_y / 3 / 30, 23h,
         {"23:30 on the short day", at(2025_y / 3 / 30, 23h + 30min)},
         {"00:30 the day after", at(2025_y / 3 / 31, 30min)}},
        {"fall back", 2025_y / 10 / 26, 25h,
         {"23:30 on the long day", at(2025_y / 10 / 26, 23h + 30min)},
         {"00:30 the day after", at(2025_y / 10 / 27, 30min)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the March tasks would count as overdue in the October case and raise its
        // total.
        testkit::runTask(data->wipe());
        setNow(c.day, 12h);
        const auto day = glance().today();
        EXPECT_EQ(day.start, at(c.day));
        EXPECT_EQ(day.end.instant() - day.start.instant(), c.length);

        write(c.lateToday);
        write(c.earlyTomorrow);
        // The same instants as a server writes them, in UTC: the last moment before the
        // next midnight counts, the midnight itself does not.
        const auto nextDay = date::local_days(c.day) + date::days{1};
        // The day is added on the calendar before the conversion to an instant, so the result is a
        // true local midnight whatever the length of the day.
        const auto nextMidnight = at(nextDay).instant();
        write(Task{"a millisecond before midnight, UTC", DateTime::utc(nextMidnight - 1ms)});
        write(Task{"midnight, UTC", DateTime::utc(nextMidnight)});
        write(Txn{"spent on the day", "expense", 400, "EUR", at(c.day)});
        write(Txn{"spent the day after", "expense", 800, "EUR", at(nextDay)});

        Emissions due;
        Emissions spent;
        auto dueWatch = glance().tasksDue(due.listener(), due.errorListener());
        auto spentWatch = glance().spentToday("EUR", spent.listener(), spent.errorListener());
        // The 23:30 task and the one a millisecond before midnight; midnight itself and 00:30
        // belong to the next day.
        EXPECT_EQ(due.next(0), 2);
        EXPECT_EQ(spent.next(0), 400);
    }
}

TEST_F(GlanceTest, WipeEmptiesBothDatabasesAndLeavesThemInUse) {
    setNow(2025_y / 6 / 12, 15h);
    write(Task{"due today", at(2025_y / 6 / 12, 18h)});
    write(Txn{"expense today", "expense", 1250, "EUR", at(2025_y / 6 / 12)});
    Emissions due;
    Emissions spent;
    auto dueWatch = glance().tasksDue(due.listener(), due.errorListener());
    auto spentWatch = glance().spentToday("EUR", spent.listener(), spent.errorListener());
    ASSERT_EQ(due.next(0), 1);
    ASSERT_EQ(spent.next(0), 1250);

    std::size_t seenDue = due.values.size();
    std::size_t seenSpent = spent.values.size();
    testkit::runTask(data->wipe());
    // The watches opened before the wipe stay open and must report the emptied tables themselves.
    EXPECT_EQ(due.next(seenDue), 0);
    EXPECT_EQ(spent.next(seenSpent), 0);
    EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "data" / "notes.sqlite"));
    EXPECT_TRUE(fs::exists(fs::path(dir.path()) / "data" / "budget.sqlite"));

    seenDue = due.values.size();
    write(Task{"due after the wipe", at(2025_y / 6 / 12, 20h)});
    // A total of 1, not 2, shows that the earlier task is gone and that the same watch still
    // follows new writes.
    EXPECT_EQ(due.next(seenDue), 1);
}

TEST_F(GlanceTest, AnUnreadableDatabaseReachesTheErrorListener) {
    data.reset();
    const fs::path folder = fs::path(dir.path()) / "broken";
    fs::create_directories(folder);
    // A block of plain letters lacks the header SQLite expects. The temporary stream closes at the
    // end of the statement, so the bytes are on file before the folder is opened.
    std::ofstream(folder / "budget.sqlite") << std::string(4096, 'x');
    data = HubData::open(folder);
    setNow(2025_y / 6 / 12, 15h);

    Emissions spent;
    auto watch = glance().spentToday("EUR", spent.listener(), spent.errorListener());
    // Waits on the errors directly, because `next` returns the same empty result for an error and
    // for a timeout.
    ASSERT_TRUE(testkit::waitUntil([&] { return !spent.errors.empty(); }));
    EXPECT_TRUE(spent.values.empty());
}

}  // namespace
