/*
 * Checks the conversion between DateTime values and text: the stored form with its reader, the
 * separate parser for wire texts, and milliseconds since the epoch. Results depend on the local
 * time zone, which setLocalZone holds for the whole process, so the fixture pins Berlin before
 * each test and clears the setting afterwards. A test that needs another zone pins it again before
 * it builds or reads a value.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sql/date_time.h"
#include "platform/sql/errors.h"
#include "sql_test_tables.h"

using namespace std::chrono;
using namespace platform::sql;
using sqltest::utcAt;

namespace {

// Pins "local time" to a known zone for one test.
class SqlDateTime : public ::testing::Test {
protected:
    // The zone outlives the test object that sets it, so without the reset in TearDown it would
    // leak into whatever test runs next.
    void pin(const char* zone) { setLocalZone(date::locate_zone(zone)); }
    void SetUp() override { pin("Europe/Berlin"); }
    void TearDown() override { setLocalZone(nullptr); }
};

}  // namespace

TEST_F(SqlDateTime, WritesUtcAndLocalForms) {
    enum Form { Utc, Local };
    struct Case {
        const char* zone;
        Form form;
        Micros instant;
        std::string text;
    };
    // The fraction has three digits when the instant falls on a whole millisecond and six
    // otherwise: 123000 microseconds give .123, while 7 give .000007. In the St John's case,
    // midnight UTC less 3:30 lands in the previous year.
    const std::vector<Case> cases = {
        {"Europe/Berlin", Utc, utcAt(2025, 3, 14, 8, 30), "2025-03-14T08:30:00.000Z"},
        {"Europe/Berlin", Utc, utcAt(2025, 3, 14, 8, 30, 5, 123000), "2025-03-14T08:30:05.123Z"},
        {"Europe/Berlin", Utc, utcAt(2025, 3, 14, 8, 30, 5, 123456), "2025-03-14T08:30:05.123456Z"},
        {"Europe/Berlin", Utc, utcAt(2025, 3, 14, 8, 30, 5, 7), "2025-03-14T08:30:05.000007Z"},
        {"Europe/Berlin", Local, utcAt(2025, 3, 14, 8, 30), "2025-03-14T09:30:00.000 +01:00"},
        {"America/New_York", Local, utcAt(2025, 1, 14, 14, 30), "2025-01-14T09:30:00.000 -05:00"},
        {"Asia/Kolkata", Local, utcAt(2025, 1, 14, 4, 0, 0, 1), "2025-01-14T09:30:00.000001 +05:30"},
        {"Europe/London", Local, utcAt(2025, 1, 14, 9, 30), "2025-01-14T09:30:00.000 +00:00"},
        {"America/St_Johns", Local, utcAt(2025, 1, 1), "2024-12-31T20:30:00.000 -03:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Must come before both directions, because reading a text with an offset also uses the
        // pinned zone and the comparison includes the offset.
        pin(c.zone);
        const DateTime value = c.form == Utc ? DateTime::utc(c.instant) : DateTime::local(c.instant);
        EXPECT_EQ(encodeDateTime(value), c.text);
        EXPECT_EQ(decodeDateTime(c.text), value);
    }
}

TEST_F(SqlDateTime, YearsPastFourDigitsAndEarlyYearsKeepTheirWrittenForm) {
    // Years are padded to four characters and the sign takes one of them, hence -001. Longer years
    // simply use more digits.
    const struct {
        int year;
        const char* text;
    } cases[] = {{1, "0001-01-01T00:00:00.000Z"},
                 {999, "0999-01-01T00:00:00.000Z"},
                 {9999, "9999-01-01T00:00:00.000Z"},
                 {10000, "10000-01-01T00:00:00.000Z"},
                 {-1, "-001-01-01T00:00:00.000Z"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Micros instant{date::sys_days{date::year{c.year} / 1 / 1}};
        EXPECT_EQ(encodeDateTime(DateTime::utc(instant)), c.text);
    }
}

TEST_F(SqlDateTime, ReadingConvertsOffsetsToLocalTimeAndTakesTheRestAsUtc) {
    const Micros instant = utcAt(2025, 3, 14, 8, 30);
    // Different spellings of one instant, for example 03:30 at -05:00 and 09:30 at +01:00, which
    // are both 08:30 UTC.
    for (const char* text : {"2025-03-14T09:30:00.000 +01:00", "2025-03-14T09:30:00.000+01:00",
                             "2025-03-14T09:30:00.000+0100", "2025-03-14T09:30:00 +01", "2025-03-14T03:30:00.000 -05:00",
                             "2025-03-14T08:30:00.000 +00:00"}) {
        SCOPED_TRACE(text);
        const DateTime read = decodeDateTime(text);
        EXPECT_EQ(read.instant(), instant);
        EXPECT_EQ(read.offset(), std::optional<seconds>(hours{1}));  // Berlin's offset, not the text's
    }
    // Without an offset the text is taken as UTC. Read as Berlin time, 08:30 would have been 07:30
    // UTC.
    for (const char* text : {"2025-03-14T08:30:00.000Z", "2025-03-14T08:30:00.000", "2025-03-14T08:30:00",
                             "2025-03-14 08:30:00.000"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decodeDateTime(text), DateTime::utc(instant));
    }
    // Covers impossible dates and hours, cut-off offsets, trailing text and a decimal point
    // without digits. They must throw and not yield a guessed time.
    for (const char* text : {"", "yesterday", "2025-02-30T00:00:00.000Z", "2025-03-14T24:00:00.000Z",
                             "2025-03-14T08:30:00.000 +1", "2025-03-14T08:30:00.000 +01:0", "2025-03-14T08:30:00.000 Z",
                             "2025-03-14T08:30:00.000Zulu", "2025-03-14T08:30:00. +01:00"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decodeDateTime(text), MappingError);
    }
}

TEST_F(SqlDateTime, OffsetWithSecondsCannotBeWritten) {
    // 3601 seconds is one hour and one second, and the written offset has room only for hours and
    // minutes.
    EXPECT_THROW(encodeDateTime(DateTime(utcAt(2025, 3, 14), seconds{3601})), std::invalid_argument);
    // Liberia kept a local mean time 44 minutes 30 seconds behind UTC until 1972.
    pin("Africa/Monrovia");
    const DateTime old = DateTime::local(utcAt(1960, 6, 1, 12));
    EXPECT_EQ(old.offset(), std::optional<seconds>(-(minutes{44} + seconds{30})));
    EXPECT_THROW(encodeDateTime(old), std::invalid_argument);
    // The instant itself is fine; once the odd offset is dropped it can be written.
    EXPECT_EQ(encodeDateTime(old.toUtc()), "1960-06-01T12:00:00.000Z");
}

TEST_F(SqlDateTime, LocalTimeFollowsTheZoneAcrossDaylightSaving) {
    // Berlin moved its clocks from 02:00 to 03:00 on 30 March 2025 (01:00 UTC).
    const DateTime before = DateTime::local(utcAt(2025, 3, 30, 0, 59, 59, 999999));
    // One microsecond later than before, yet the clock reading jumps by an hour because the offset
    // changes from +01:00 to +02:00.
    const DateTime after = DateTime::local(utcAt(2025, 3, 30, 1));
    EXPECT_EQ(encodeDateTime(before), "2025-03-30T01:59:59.999999 +01:00");
    EXPECT_EQ(encodeDateTime(after), "2025-03-30T03:00:00.000 +02:00");
    EXPECT_EQ(decodeDateTime(encodeDateTime(before)), before);
    EXPECT_EQ(decodeDateTime(encodeDateTime(after)), after);
    // A text written at the old offset reads back at the zone's offset for that instant.
    EXPECT_EQ(encodeDateTime(decodeDateTime("2025-03-30T02:30:00.000 +01:00")), "2025-03-30T03:30:00.000 +02:00");

    // Builds a bare clock reading with no zone attached, so fromLocalTime has to find the offset.
    // For a reading inside the skipped hour it gives the first moment after the gap.
    auto wall = [](int y, unsigned mo, unsigned d, int h, int mi) {
        return LocalMicros{date::local_days{date::year{y} / mo / d}.time_since_epoch()} + hours{h} + minutes{mi};
    };
    EXPECT_EQ(encodeDateTime(DateTime::fromLocalTime(wall(2025, 3, 30, 0, 0))), "2025-03-30T00:00:00.000 +01:00");
    EXPECT_EQ(encodeDateTime(DateTime::fromLocalTime(wall(2025, 3, 31, 0, 0))), "2025-03-31T00:00:00.000 +02:00");
    // 02:30 never happened that night; 02:30 on 26 October happened twice.
    EXPECT_EQ(encodeDateTime(DateTime::fromLocalTime(wall(2025, 3, 30, 2, 30))), "2025-03-30T03:00:00.000 +02:00");
    // The earlier of the two is chosen: 02:30 at +02:00 is 00:30 UTC, while the second one, at
    // +01:00, would be 01:30 UTC.
    EXPECT_EQ(encodeDateTime(DateTime::fromLocalTime(wall(2025, 10, 26, 2, 30))), "2025-10-26T02:30:00.000 +02:00");
}

TEST_F(SqlDateTime, WireTextsKeepTheirOffset) {
    const auto utc = parseIso8601("2025-03-14T08:30:00Z");
    ASSERT_TRUE(utc);
    EXPECT_EQ(*utc, DateTime::utc(utcAt(2025, 3, 14, 8, 30)));

    const auto offset = parseIso8601("2025-03-14T09:30:00.5-04:00");
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->instant(), utcAt(2025, 3, 14, 13, 30, 0, 500000));
    // Unlike decodeDateTime, this parser keeps the offset from the text; converting to local time
    // is a separate step with toLocal.
    EXPECT_EQ(offset->offset(), std::optional<seconds>(hours{-4}));
    EXPECT_EQ(offset->toLocal().offset(), std::optional<seconds>(hours{1}));

    // A date alone means midnight UTC, not midnight in the pinned zone.
    EXPECT_EQ(parseIso8601("2025-03-14"), DateTime::utc(utcAt(2025, 3, 14)));
    // Digits beyond microseconds are cut off: .1234567891 becomes 123456, where rounding would
    // give 123457.
    EXPECT_EQ(parseIso8601("2025-03-14T08:30:00.1234567891Z"), DateTime::utc(utcAt(2025, 3, 14, 8, 30, 0, 123456)));
    EXPECT_FALSE(parseIso8601("14.03.2025"));
}

TEST_F(SqlDateTime, MillisecondsSinceEpochRoundTowardThePast) {
    EXPECT_EQ(DateTime::utc(utcAt(2025, 3, 14, 8, 30, 0, 999)).millisecondsSinceEpoch(), 1741941000000);
    // One microsecond before the epoch gives -1. Plain integer division would round toward zero
    // and return 0, a moment later than the instant.
    EXPECT_EQ(DateTime::local(utcAt(1969, 12, 31, 23, 59, 59, 999999)).millisecondsSinceEpoch(), -1);
}
