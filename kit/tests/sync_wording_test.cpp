// The shared wording of the last sync and of the sync button, in a fixed zone.
#include <gtest/gtest.h>

#include <date/tz.h>

#include "kit/sync/sync_wording.h"

namespace {

using namespace std::chrono;
using kit::Micros;

const date::time_zone* newYork() { return date::locate_zone("America/New_York"); }

Micros at(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
    const date::year_month_day day{date::year(y), date::month(mo), date::day(d)};
    return date::floor<microseconds>(
        newYork()->to_sys(date::local_days{day} + hours(h) + minutes(mi) + seconds(s), date::choose::earliest));
}

TEST(SyncedLabel, TruncatesAgesToWholeUnitsAndNamesOlderDays) {
    const Micros now = at(2026, 3, 14, 9, 0);
    struct Case {
        std::optional<Micros> at;
        std::string text;
    };
    const Case cases[] = {
        {std::nullopt, "Not synced yet"},
        {now - seconds(30), "Synced just now"},
        {now - milliseconds(59900), "Synced just now"},
        {now + hours(2), "Synced just now"},  // a clock that ran ahead
        {now - seconds(119), "Synced 1 min ago"},
        {now - minutes(3), "Synced 3 min ago"},
        {now - minutes(59) - seconds(59), "Synced 59 min ago"},
        {now - hours(2), "Synced at 7:00 AM"},
        // 13 hours ago fell on yesterday: the date is named, not "at".
        {at(2026, 3, 13, 20, 0), "Synced Mar 13 8:00 PM"},
        {now - hours(48), "Synced Mar 12 9:00 AM"},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::syncedLabel(c.at, now, newYork()), c.text);

    // 23 h 59 min ago on the same day of the month reads "at".
    const Micros late = at(2026, 3, 14, 23, 59);
    EXPECT_EQ(kit::syncedLabel(at(2026, 3, 14, 0, 0), late, newYork()), "Synced at 12:00 AM");
}

TEST(SyncButtonLook, FollowsTheStateTable) {
    const Micros now = at(2026, 3, 14, 9, 0);
    using S = kit::SyncLookStatus;
    struct Case {
        S status;
        std::int64_t pending;
        std::optional<std::string> message;
        std::string icon, tooltip, colour;
        bool enabled;
        std::int64_t badge;
    };
    const Case cases[] = {
        {S::idle, 0, std::nullopt, "cloud-done", "Synced 3 min ago", "onSurfaceVariant", true, 0},
        {S::idle, 3, std::nullopt, "cloud-upload", "3 change(s) waiting to sync", "onSurfaceVariant", true, 3},
        {S::syncing, 3, std::nullopt, "progress", "Syncing\u2026", "primary", false, 0},
        // Offline with waiting changes: the offline wording and no badge.
        {S::offline, 3, std::nullopt, "cloud-off", "Offline \u2014 changes are saved on this device", "onSurfaceVariant",
         true, 0},
        {S::error, 0, std::string("Server is down."), "cloud-off", "Server is down.", "error", true, 0},
        {S::error, 2, std::nullopt, "cloud-off", "Sync failed", "error", true, 0},
    };
    for (const auto& c : cases) {
        const auto look = kit::syncButtonLook(c.status, c.pending, now - minutes(3), c.message, now, newYork());
        EXPECT_EQ(look.icon, c.icon) << c.tooltip;
        EXPECT_EQ(look.tooltip, c.tooltip);
        EXPECT_EQ(look.colour, c.colour) << c.tooltip;
        EXPECT_EQ(look.enabled, c.enabled) << c.tooltip;
        EXPECT_EQ(look.badge, c.badge) << c.tooltip;
    }
}

// Rows the server holds that cannot be shown are said under whatever the button says.
TEST(SyncButtonLook, CountsRowsFromTheServerThatCannotBeShown) {
    const Micros now = at(2026, 3, 14, 9, 0);
    EXPECT_EQ(kit::syncButtonLook(kit::SyncLookStatus::idle, 0, now - minutes(3), std::nullopt, now, newYork(), 1).tooltip,
              "Synced 3 min ago\n1 item from the server can't be shown here: it holds a value this app can't keep.");
    EXPECT_EQ(kit::syncButtonLook(kit::SyncLookStatus::error, 0, now, std::string("Server is down."), now, newYork(), 2)
                  .tooltip,
              "Server is down.\n2 items from the server can't be shown here: each holds a value this app can't keep.");
}

}  // namespace
