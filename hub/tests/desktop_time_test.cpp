// One local zone for the whole window: a reminder's time as Notes shows and stores it, a
// budget date and a Radar time all follow TZ when it names a zone, and the machine's zone
// when it is unset or names none.

#include <optional>
#include <string>

#include <QtCore/QTimeZone>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/core/local_date.h"
#include "notes/core/formatting.h"
#include "platform/sql/date_time.h"
#include "radar/widgets/radar_format.h"
#include "testkit/scoped_tz.h"

namespace {

using namespace std::chrono;
using platform::sql::DateTime;
using platform::sql::Micros;

// 20:18 UTC on Tuesday 14 January 2025: 15:18 in New York, already the 15th in Tokyo.
const Micros kAt = Micros{date::sys_days{date::year{2025} / date::January / 14}.time_since_epoch() + hours(20) + minutes(18)};
// A reminder set for 09:00 on the 15th, local time.
const date::local_time<microseconds> kNineOnThe15th{date::local_days{date::year{2025} / date::January / 15}.time_since_epoch() +
                                                    hours(9)};

// What the window shows and stores at kAt, as each app computes it for the current zone.
struct Seen {
    std::string reminderTime;    // Notes
    std::string reminderStored;  // the 09:00 reminder as the database keeps it
    std::string nowStored;       // a local date-time of kAt as the database keeps it
    date::year_month_day budgetDay;
    std::string radarTime;
};

Seen seen() {
    return {notes::timeLabel(kAt), platform::sql::encodeDateTime(DateTime::fromLocalTime(kNineOnThe15th)),
            platform::sql::encodeDateTime(DateTime::local(kAt)), budget::localDate(kAt), radar::shortDateTime(kAt)};
}

struct DesktopTime : ::testing::Test {
    // No test's pinned zone: the program's own choice is what is tested.
    void SetUp() override { platform::sql::setLocalZone(nullptr); }
    void TearDown() override { platform::sql::setLocalZone(nullptr); }
};

TEST_F(DesktopTime, TzNamingAZoneIsTheZoneOfEveryApp) {
    struct Case {
        const char* tz;
        Seen expected;
    };
    const Case cases[] = {
        {"America/New_York",
         {"3:18 PM", "2025-01-15T09:00:00.000 -05:00", "2025-01-14T15:18:00.000 -05:00",
          date::year{2025} / date::January / 14, "Tue 14 Jan, 3:18 PM"}},
        {":Asia/Tokyo",
         {"5:18 AM", "2025-01-15T09:00:00.000 +09:00", "2025-01-15T05:18:00.000 +09:00",
          date::year{2025} / date::January / 15, "Wed 15 Jan, 5:18 AM"}},
        {"Europe/Berlin",
         {"9:18 PM", "2025-01-15T09:00:00.000 +01:00", "2025-01-14T21:18:00.000 +01:00",
          date::year{2025} / date::January / 14, "Tue 14 Jan, 9:18 PM"}},
        {"/usr/share/zoneinfo/Asia/Kolkata",
         {"1:48 AM", "2025-01-15T09:00:00.000 +05:30", "2025-01-15T01:48:00.000 +05:30",
          date::year{2025} / date::January / 15, "Wed 15 Jan, 1:48 AM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        testkit::ScopedTz tz(c.tz);
        const Seen s = seen();
        EXPECT_EQ(s.reminderTime, c.expected.reminderTime);
        EXPECT_EQ(s.reminderStored, c.expected.reminderStored);
        EXPECT_EQ(s.nowStored, c.expected.nowStored);
        EXPECT_EQ(s.budgetDay, c.expected.budgetDay);
        EXPECT_EQ(s.radarTime, c.expected.radarTime);
    }
}

TEST_F(DesktopTime, WithoutAUsableTzEveryAppTakesTheMachinesZone) {
    std::optional<std::string> machineZone;
    {
        testkit::ScopedTz unset(nullptr);
        // Qt reads the machine's zone on its own, so it tells what the machine says.
        machineZone = QTimeZone::systemTimeZoneId().toStdString();
    }
    const date::time_zone* machine = nullptr;
    try {
        machine = date::locate_zone(*machineZone);
    } catch (const std::exception&) {
        GTEST_SKIP() << "the machine's zone " << *machineZone << " is not in the zone database";
    }
    const date::zoned_time<microseconds> wall{machine, kAt};
    const auto local = wall.get_local_time();
    const auto day = date::floor<date::days>(local);
    const std::string hourMinute = notes::timeLabel(kAt, machine);

    for (const char* value : {static_cast<const char*>(nullptr), "", "Not/AZone"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        testkit::ScopedTz tz(value);
        EXPECT_EQ(platform::sql::localZone(), machine);
        const Seen s = seen();
        EXPECT_EQ(s.reminderTime, hourMinute);
        EXPECT_EQ(s.budgetDay, date::year_month_day{day});
        EXPECT_EQ(s.nowStored, platform::sql::encodeDateTime(DateTime(kAt, wall.get_info().offset)));
        // Radar's text ends in the same time of day as the reminder's.
        EXPECT_TRUE(s.radarTime.ends_with(", " + hourMinute)) << s.radarTime;
    }
}

}  // namespace
