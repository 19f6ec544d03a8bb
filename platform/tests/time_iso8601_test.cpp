/*
 * Checks the ISO 8601 reader: which texts it accepts, what it takes from them, and how a result
 * becomes an instant. Parsing keeps the wall time as written and reports the zone and offset
 * beside it, so the conversion to an instant is a separate step that needs a stated zone. The
 * optional forms are switched on per call, and the tests use three sets of them, from strict to
 * loose. The last test covers wall times without a zone, read in the system's local zone.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/time/iso8601.h"
#include "testkit/scoped_tz.h"

using namespace std::chrono;
using namespace platform::time;

namespace {

LocalMicros wall(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return LocalMicros{date::local_days{date::year{y} / mo / d}.time_since_epoch()} + hours{h} + minutes{mi} +
           seconds{s} + microseconds{us};
}

// Reads the same calendar fields as UTC, by reusing the count since the epoch without any shift.
Micros instantAt(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return Micros{wall(y, mo, d, h, mi, s, us).time_since_epoch()};
}

// Three levels of leniency. The strict one needs a time after the date, the second also takes a
// bare date, and the loose one adds a zone right after the date and a space before a numeric
// offset.
constexpr IsoForms kStrict{};
constexpr IsoForms kDateAlone{.dateAlone = true};
constexpr IsoForms kLoose{.dateAlone = true, .zoneAfterDate = true, .spaceBeforeOffset = true};

}  // namespace

// Digits past the sixth decimal are cut, not rounded: .1234569 gives 123456 microseconds. Shorter
// fractions are filled up, so .5 gives 500000, and a comma works like a point.
TEST(TimeIso8601, ReadsWallTimeAndZoneAsWritten) {
    struct Case {
        const char* text;
        IsoForms forms;
        LocalMicros wall;
        Zone zone;
        seconds offset;
    };
    const std::vector<Case> cases = {
        {"2025-03-14T08:30:00Z", kStrict, wall(2025, 3, 14, 8, 30), Zone::utc, seconds{0}},
        {"2025-03-14t08:30:00z", kStrict, wall(2025, 3, 14, 8, 30), Zone::utc, seconds{0}},
        {"2025-03-14 08:30", kStrict, wall(2025, 3, 14, 8, 30), Zone::none, seconds{0}},
        {"2024-02-29T23:59:59.5", kStrict, wall(2024, 2, 29, 23, 59, 59, 500000), Zone::none, seconds{0}},
        {"2025-03-14T08:30:05,000007Z", kStrict, wall(2025, 3, 14, 8, 30, 5, 7), Zone::utc, seconds{0}},
        {"2025-03-14T08:30:05.1234569Z", kStrict, wall(2025, 3, 14, 8, 30, 5, 123456), Zone::utc, seconds{0}},
        {"2025-03-14T09:30+01", kStrict, wall(2025, 3, 14, 9, 30), Zone::offset, hours{1}},
        {"2025-03-14T09:30:00+0130", kStrict, wall(2025, 3, 14, 9, 30), Zone::offset, hours{1} + minutes{30}},
        {"2025-03-14T03:30:00-05:30", kStrict, wall(2025, 3, 14, 3, 30), Zone::offset, -(hours{5} + minutes{30})},
        // A stated zero offset is not "Z": stored texts tell the two apart.
        {"2025-03-14T08:30:00-00:00", kStrict, wall(2025, 3, 14, 8, 30), Zone::offset, seconds{0}},
        {"2025-03-14", kDateAlone, wall(2025, 3, 14), Zone::none, seconds{0}},
        {"2025-03-14Z", kLoose, wall(2025, 3, 14), Zone::utc, seconds{0}},
        {"2025-03-14 -02:00", kLoose, wall(2025, 3, 14), Zone::offset, -hours{2}},
        {"2025-03-14T09:30:00.000 +01:00", kLoose, wall(2025, 3, 14, 9, 30), Zone::offset, hours{1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseIsoDateTime(c.text, c.forms);
        // Must be an ASSERT, as the lines below dereference the result.
        ASSERT_TRUE(parsed.has_value());
        // The wall time isn't shifted by the offset: 09:30+01 stays 09:30.
        EXPECT_EQ(parsed->wall, c.wall);
        EXPECT_EQ(parsed->zone, c.zone);
        // The offset is 0 for no zone, for Z and for -00:00 alike, so the zone has to be checked
        // as well to tell them apart.
        EXPECT_EQ(parsed->offset, c.offset);
    }
}

// The instant is the wall time minus the offset: 09:30 at +01:00 is 08:30 UTC, and 01:00 at -03:30
// is 04:30.
TEST(TimeIso8601, InstantOnlyWhenAZoneIsStated) {
    EXPECT_EQ(parseIsoDateTime("2025-03-14T08:30:00Z")->instant(), instantAt(2025, 3, 14, 8, 30));
    EXPECT_EQ(parseIsoDateTime("2025-03-14T09:30:00.25+01:00")->instant(), instantAt(2025, 3, 14, 8, 30, 0, 250000));
    EXPECT_EQ(parseIsoDateTime("2025-01-01T01:00-03:30")->instant(), instantAt(2025, 1, 1, 4, 30));
    // The text parses, but without a zone there is no instant to give, and none is assumed.
    EXPECT_EQ(parseIsoDateTime("2025-03-14T08:30:00")->instant(), std::nullopt);
}

TEST(TimeIso8601, RefusesMalformedTextsAndFormsNotOptedInto) {
    struct Case {
        const char* text;
        IsoForms forms;
    };
    // Malformed texts are tried with the loosest forms, so a refusal can't be due to an option
    // left off. The last four are accepted with more options and fail only for want of them.
    const std::vector<Case> cases = {
        {"", kLoose},
        {"yesterday", kLoose},
        {"14.03.2025", kLoose},
        {"2025-3-14T08:30:00Z", kLoose},
        {"2025-03-14X08:30:00Z", kLoose},
        {"2025-03-14T", kLoose},
        {"2025-03-14T0830", kLoose},
        {"2025-02-29T00:00:00Z", kLoose},
        {"2025-13-01", kLoose},
        {"2025-03-14T24:00:00Z", kLoose},
        {"2025-03-14T08:60Z", kLoose},
        {"2025-03-14T08:30:60Z", kLoose},
        {"2025-03-14T08:30:00.Z", kLoose},
        {"2025-03-14T08:30:00+1", kLoose},
        {"2025-03-14T08:30:00+01:", kLoose},
        {"2025-03-14T08:30:00+01:0", kLoose},
        {"2025-03-14T08:30:00+24:00", kLoose},
        {"2025-03-14T08:30:00+01:60", kLoose},
        {"2025-03-14T08:30:00 Z", kLoose},
        {"2025-03-14T08:30:00Zulu", kLoose},
        {"2025-03-14T08:30:00 ", kLoose},
        {"2025-03-14 ", kLoose},
        {"2025-03-14", kStrict},
        {"2025-03-14Z", kDateAlone},
        {"2025-03-14+01:00", kDateAlone},
        {"2025-03-14T08:30:00 +01:00", kDateAlone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Text left over after a valid start also refuses the whole: "Zulu" isn't read as Z, and a
        // trailing space isn't skipped.
        EXPECT_FALSE(parseIsoDateTime(c.text, c.forms).has_value());
    }
}

// The offset must be the one in force on the given date, not today's: noon in Berlin is 10:00 UTC
// in July but 11:00 in January.
TEST(TimeIso8601, SystemLocalTimeFollowsTheCLibraryZone) {
    testkit::ScopedTz tz("Europe/Berlin");
    EXPECT_EQ(fromSystemLocalTime(wall(2024, 7, 1, 12)), instantAt(2024, 7, 1, 10));  // summer, +2
    EXPECT_EQ(fromSystemLocalTime(wall(2024, 1, 15, 12, 0, 0, 250000)), instantAt(2024, 1, 15, 11, 0, 0, 250000));
    // One microsecond before New Year: the fraction has to survive, as rounding to seconds would
    // move the result into the next hour.
    EXPECT_EQ(fromSystemLocalTime(wall(2024, 12, 31, 23, 59, 59, 999999)), instantAt(2024, 12, 31, 22, 59, 59, 999999));
}
