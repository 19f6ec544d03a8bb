/*
 * Computes the two figures as SQL queries handed to watches. today() turns the clock's instant
 * into two local midnights, which become UTC text bound to the statements. Each query captures its
 * bounds by value, so a later run uses the same day and needs nothing from the Glance object.
 * Tasks are counted by SQL, while expenses are added row by row.
 */
#include "hub/src/data/glance.h"

#include <utility>

#include <SQLiteCpp/Statement.h>
#include <date/date.h>
#include <date/tz.h>

#include "budget/core/money_sum.h"

namespace hub {

namespace {

using platform::sql::DateTime;

// Stored date-times are UTC or local time with an offset; julianday() compares both forms
// as instants, where comparing the texts would not.
constexpr const char* kTasksDueSql =
    "SELECT COUNT(ulid) FROM tasks WHERE deleted_at IS NULL AND completed_at IS NULL "
    "AND completed_by_me = 0 AND due_at IS NOT NULL AND julianday(due_at) < julianday(?)";

// The rows, not SUM(): the sum is checked the way every budget figure is (money_sum.h).
constexpr const char* kSpentTodaySql =
    "SELECT amount_minor FROM transactions WHERE deleted_at IS NULL AND type = ? AND currency = ? "
    "AND julianday(occurred_on) >= julianday(?) AND julianday(occurred_on) < julianday(?)";

// At UTC+2, a local midnight becomes 22:00 UTC of the day before.
std::string utcText(const DateTime& value) { return platform::sql::encodeDateTime(value.toUtc()); }

}  // namespace

// An empty std::function throws when called, so it is replaced here.
Glance::Glance(HubData& data, Clock clock)
    : _data(data), _clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

Glance::Day Glance::today() const {
    const auto now = std::chrono::floor<std::chrono::microseconds>(_clock());
    const auto wall = platform::sql::localZone()->to_local(now);
    const auto date = std::chrono::floor<date::days>(wall);
    // The day is added to the local date, not as 24 hours to an instant, so a clock change cannot
    // move the end off midnight.
    return {DateTime::fromLocalTime(date), DateTime::fromLocalTime(date + date::days{1})};
}

platform::sql::Watch<std::int64_t> Glance::tasksDue(Listener onCount, ErrorListener onError) {
    const std::string end = utcText(today().end);
    auto query = [end](SQLite::Database& db) {
        SQLite::Statement statement(db, kTasksDueSql);
        statement.bind(1, end);
        // COUNT without GROUP BY yields one row even for an empty table, so column 0 can be read
        // without checking the step.
        statement.executeStep();
        return statement.getColumn(0).getInt64();
    };
    return {_data.notesDb().executor(), {"tasks"}, std::move(query), std::move(onCount), std::move(onError)};
}

platform::sql::Watch<std::int64_t> Glance::spentToday(std::string currency, Listener onSum, ErrorListener onError) {
    const Day day = today();
    auto query = [currency = std::move(currency), start = utcText(day.start),
                  end = utcText(day.end)](SQLite::Database& db) -> std::int64_t {
        SQLite::Statement statement(db, kSpentTodaySql);
        statement.bind(1, "expense");
        statement.bind(2, currency);
        // The start is included and the end is not, so an expense at exactly midnight belongs to
        // one day only.
        statement.bind(3, start);
        statement.bind(4, end);
        std::int64_t sum = 0;
        while (statement.executeStep()) budget::addRow(sum, statement.getColumn(0).getInt64());
        return sum;
    };
    return {_data.budgetDb().connection(), {"transactions"}, std::move(query), std::move(onSum), std::move(onError)};
}

}  // namespace hub
