#include "hub/src/ui/home_texts.h"

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "hub/focus/focus_models.h"
#include "hub/src/ui/time_of_day.h"
#include "hub/src/ui/workspace_app.h"

namespace hub {

std::string greetingWord(int hour) {
    if (hour >= 5 && hour <= 11) return "Good morning";
    if (hour >= 12 && hour <= 17) return "Good afternoon";
    return "Good evening";
}

std::optional<std::string> firstName(const std::optional<HubUser>& user) {
    if (!user) return std::nullopt;
    const std::string shown = user->displayName();
    std::string first = shown.substr(0, shown.find(' '));
    if (first.empty()) return std::nullopt;
    return first;
}

std::string greeting(int hour, const std::optional<HubUser>& user) {
    const auto first = firstName(user);
    return first ? greetingWord(hour) + ", " + *first : greetingWord(hour);
}

std::string focusLine(const focus::FocusStatus& status, bool use24HourClock) {
    if (!status.focusing) return std::string(tagline(WorkspaceApp::focus));
    if (!status.endsAt) return "Focusing now";
    const auto end = std::chrono::time_point_cast<std::chrono::system_clock::duration>(*status.endsAt);
    return "Focusing until " + timeOfDay(end, use24HourClock);
}

std::string tasksDueLine(std::optional<std::int64_t> count) {
    if (!count) return std::string(tagline(WorkspaceApp::notes));
    if (*count == 0) return "Nothing due today";
    return std::to_string(*count) + (*count == 1 ? " task" : " tasks") + " due today";
}

std::string criticalLine(std::optional<std::int64_t> count) {
    if (!count) return std::string(tagline(WorkspaceApp::radar));
    if (*count == 0) return "Nothing critical";
    return std::to_string(*count) + (*count == 1 ? " critical advisory" : " critical advisories");
}

std::string spentTodayLine(std::optional<std::int64_t> minorUnits, const std::string& currency) {
    if (!minorUnits) return std::string(tagline(WorkspaceApp::budget));
    if (*minorUnits == 0) return "Nothing spent today";
    if (!budget::isKnownMinor(*minorUnits)) return "Spent today: " + budget::money(*minorUnits, currency);
    return budget::money(*minorUnits, currency) + " spent today";
}

std::string workspaceCurrency(const std::optional<std::string>& setting, const std::optional<HubUser>& user) {
    if (setting && !setting->empty()) return *setting;
    if (user && user->currency && !user->currency->empty()) return *user->currency;
    return "USD";
}

std::string unavailableLine(bool newerVersion) { return unavailableMessage(newerVersion); }

std::string unreadableApps(const std::vector<std::string>& labels) {
    std::string names;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) names += i + 1 == labels.size() ? " and " : ", ";
        names += labels[i];
    }
    return names;
}

SyncLine syncLine(SyncStatus notes, SyncStatus budget, bool syncing, std::int64_t pending,
                  const std::vector<std::string>& unavailable) {
    const auto either = [&](SyncStatus status) { return notes == status || budget == status; };
    if (syncing) return {"Syncing…", "primary"};
    // Neither up to date nor a count: what waits in that data is unknown.
    if (!unavailable.empty()) {
        return {unreadableApps(unavailable) + " can't sync: " + (unavailable.size() == 1 ? "its" : "their") +
                    " data can't be read",
                "destructive"};
    }
    if (either(SyncStatus::offline)) return {"Offline: changes are kept on this PC", "warning"};
    if (either(SyncStatus::needsSignIn) || either(SyncStatus::error)) return {"Sync needs attention", "destructive"};
    if (pending < 1) return {"Up to date", "success"};
    return {std::to_string(pending) + " to sync", "warning"};
}

}  // namespace hub
