#pragma once
// The texts of Home: the greeting and the glance lines of the apps with live figures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hub/src/auth/hub_user.h"
#include "hub/src/sync/sync_coordinator.h"

namespace focus {
struct FocusStatus;
}

namespace hub {

// 5 to 11 "Good morning", 12 to 17 "Good afternoon", every other hour "Good evening".
std::string greetingWord(int hour);
// The user's display name up to its first space; none without a user or when that is empty.
std::optional<std::string> firstName(const std::optional<HubUser>& user);
// "Good morning, Ana", or the word alone without a first name.
std::string greeting(int hour, const std::optional<HubUser>& user);

// Tasks due today, overdue ones included; the tagline until the first count arrives.
std::string tasksDueLine(std::optional<std::int64_t> count);
// Today's expenses in the workspace currency; the tagline until the first sum arrives.
std::string spentTodayLine(std::optional<std::int64_t> minorUnits, const std::string& currency);

// Radar: the critical advisories that need action; the tagline until the first count.
std::string criticalLine(std::optional<std::int64_t> count);

// Focus: the tagline while not focusing, "Focusing now" without an end time, else
// "Focusing until " and the end as a local time of day (see timeOfDay).
std::string focusLine(const focus::FocusStatus& status, bool use24HourClock);

// The glance line of an app whose database this build cannot use: "Unavailable: its data
// was made by a newer version." or "Unavailable: its data is damaged."
std::string unavailableLine(bool newerVersion);

// Home's sync line: its text and the palette role of its dot ("primary", "warning",
// "destructive" or "success"), from the first rule that holds over the notes and budget states.
struct SyncLine {
    std::string text;
    std::string colour;
    bool operator==(const SyncLine&) const = default;
};
// `unavailable`: the labels of the apps whose data cannot be read, in app order.
SyncLine syncLine(SyncStatus notes, SyncStatus budget, bool syncing, std::int64_t pending,
                  const std::vector<std::string>& unavailable = {});

// "Notes", "Notes and Budget".
std::string unreadableApps(const std::vector<std::string>& labels);

// The setting "budget.currency", else the user's currency, else "USD".
std::string workspaceCurrency(const std::optional<std::string>& setting, const std::optional<HubUser>& user);

}  // namespace hub
