/*
 * Checks how the local time zone is turned into an IANA name. The mapping tests hand a made-up
 * zone description to ianaTimezoneFor and compare the name it returns, so they do not depend on
 * the machine's zone. Another test walks both lookup tables row by row, and the last one goes
 * through the system's own source under different zone settings. Together they fix the order of
 * precedence: a name from the platform, then the tables, then a whole-hour offset, then UTC.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "hub/focus/local_timezone.h"
#include "hub/focus/windows_zones.h"
#include "testkit/scoped_tz.h"

using namespace std::chrono;
using namespace focus;

namespace {

// Leaves ianaName untouched, so the mapping has to work from the key, the display name, the offset
// and the flag.
LocalZoneInfo windowsZone(std::string key, std::string display, int offsetMinutes, bool daylightSaving) {
    LocalZoneInfo z;
    z.windowsKeyName = std::move(key);
    z.displayName = std::move(display);
    z.utcOffset = minutes(offsetMinutes);
    z.observesDaylightSaving = daylightSaving;
    return z;
}

class FixedSource : public LocalZoneSource {
public:
    explicit FixedSource(LocalZoneInfo info) : _info(std::move(info)) {}
    LocalZoneInfo read() const override { return _info; }

private:
    LocalZoneInfo _info;
};

bool knownZone(std::string_view name) {
    try {
        // locate_zone throws for a name the tz database lacks; turning that into false lets the
        // table test report the bad row and go on to the next.
        date::locate_zone(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

TEST(FocusTimezone, EnglishDisplayNamesStillMap) {
    const struct {
        const char* display;
        const char* iana;
    } cases[] = {
        {"W. Europe Standard Time", "Europe/Berlin"},
        {"W. Europe Daylight Time", "Europe/Berlin"},
        {"Coordinated Universal Time", "UTC"},
        {"GMT Daylight Time", "Europe/London"},
        {"Pacific Daylight Time", "America/Los_Angeles"},
        {"Malay Peninsula Standard Time", "Asia/Kuala_Lumpur"},
    };
    // The key is empty and the offset is 0 in each row, so America/Los_Angeles can only come from
    // the display name.
    for (const auto& c : cases)
        EXPECT_EQ(ianaTimezoneFor(windowsZone("", c.display, 0, true)), c.iana) << c.display;
}

TEST(FocusTimezone, TheZoneKeyMapsDaylightSavingZonesWhateverTheDisplayLanguage) {
    const struct {
        const char* key;
        const char* display;
        int offset;
        const char* iana;
    } cases[] = {
        // German Windows in summer: the display name is no help, the key is.
        {"W. Europe Standard Time", "Mitteleuropäische Sommerzeit", 120, "Europe/Berlin"},
        {"Pacific SA Standard Time", "Hora de verano de Sudamérica (Pacífico)", -180, "America/Santiago"},
        {"Tasmania Standard Time", "Tasmania Daylight Time", 660, "Australia/Hobart"},
        {"Central Standard Time (Mexico)", "Central Standard Time (Mexico)", -360, "America/Mexico_City"},
        {"Morocco Standard Time", "Morocco Daylight Time", 60, "Africa/Casablanca"},
        {"UTC", "Temps universel coordonné", 0, "UTC"},
    };
    // The flag is true in each row, which rules out a fixed offset: Berlin at 120 minutes must
    // come from its key, not end up as Etc/GMT-2.
    for (const auto& c : cases)
        EXPECT_EQ(ianaTimezoneFor(windowsZone(c.key, c.display, c.offset, true)), c.iana) << c.key;
}

// Etc names carry the opposite sign: 180 minutes east is 3 hours, hence Etc/GMT-3, and -300 gives
// Etc/GMT+5. 330 minutes is 5.5 hours, which no Etc zone expresses, so it falls back to UTC.
TEST(FocusTimezone, FixedOffsetOnlyForUnknownZonesWithoutDaylightSaving) {
    const struct {
        int offset;
        bool daylightSaving;
        const char* iana;
    } cases[] = {
        {180, false, "Etc/GMT-3"},   {-300, false, "Etc/GMT+5"}, {840, false, "Etc/GMT-14"},
        {330, false, "UTC"},         {-210, false, "UTC"},       {0, false, "UTC"},
        // A fixed offset would drift by an hour at the next change.
        {60, true, "UTC"},           {-300, true, "UTC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ianaTimezoneFor(windowsZone("Unknown Standard Time", "Somewhere", c.offset, c.daylightSaving)),
                  c.iana)
            << c.offset << (c.daylightSaving ? " with" : " without") << " daylight saving";
}

TEST(FocusTimezone, AnIanaNameFromThePlatformWins) {
    auto zone = windowsZone("Tokyo Standard Time", "Tokyo Standard Time", 540, false);
    // Disagrees with the Tokyo key and offset on purpose, so the result shows which one was used.
    zone.ianaName = "Asia/Kolkata";
    EXPECT_EQ(localIanaTimezone(FixedSource(zone)), "Asia/Kolkata");
}

TEST(FocusTimezone, TablesNameRealZonesAndAgree) {
    std::set<std::string_view> keys;
    for (const auto& [windows, iana] : windowsZoneTable()) {
        EXPECT_TRUE(keys.insert(windows).second) << "duplicate " << windows;
        EXPECT_TRUE(knownZone(iana)) << windows << " -> " << iana;
    }
    std::set<std::string_view> displays;
    for (const auto& [display, iana] : displayNameZoneTable()) {
        EXPECT_TRUE(displays.insert(display).second) << "duplicate " << display;
        EXPECT_TRUE(knownZone(iana)) << display << " -> " << iana;
        // A display name that is also a key must give the same zone in both tables, or the answer
        // would depend on which was asked first.
        if (auto byKey = windowsZoneToIana(display)) {
            EXPECT_EQ(*byKey, iana) << display;
        }
    }
    EXPECT_FALSE(windowsZoneToIana("w. europe standard time"));  // matched letter for letter
}

TEST(FocusTimezone, LinuxStandInReadsTheIanaNameFromTheSystem) {
    {
        testkit::ScopedTz tz("Asia/Kolkata");
        EXPECT_EQ(systemZoneSource().read().ianaName, "Asia/Kolkata");
        EXPECT_EQ(localIanaTimezone(), "Asia/Kolkata");
    }
    {
        // The leading colon is valid in TZ but is not part of the zone's name.
        testkit::ScopedTz tz(":America/Chicago");
        EXPECT_EQ(localIanaTimezone(), "America/Chicago");
    }
    {
        testkit::ScopedTz tz("/usr/share/zoneinfo/Europe/Berlin");
        const auto zone = systemZoneSource().read();
        EXPECT_EQ(zone.ianaName, "Europe/Berlin");
        // Holds in winter too: the flag tells whether the zone changes its clocks, not whether
        // summer time is on now.
        EXPECT_TRUE(zone.observesDaylightSaving);
    }
    {
        // A POSIX rule is not a zone name: the system's own zone is used instead.
        testkit::ScopedTz tz("XYZ-3");
        // The machine's own zone is not known here, so the test only asks for a real zone other
        // than the rule.
        const auto name = localIanaTimezone();
        EXPECT_NE(name, "XYZ-3");
        EXPECT_TRUE(knownZone(name)) << name;
    }
}
