#pragma once
// The texts of the settings page that depend on state: each app's sync description, the
// Focus row, the pending line and the sign-out question.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hub/src/sync/sync_coordinator.h"

namespace focus {
enum class FocusMode;
}

namespace hub {

// "Not synced yet" or "Synced Dec 14 3:05 PM" (local time), by status: "Syncing…",
// "Offline · " and that, the error's message or "Sync failed", else that alone.
std::string _syncDetail(const AppSyncState& state);

// Checking: empty; the service: "Zavrik Focus on this PC", with " · " and the service
// account's e-mail when known; the cloud: "Zavrik Focus is not installed on this PC".
std::string focusDetail(focus::FocusMode mode, const std::optional<std::string>& serviceEmail);

// "1 change waiting to sync.", "3 changes waiting to sync.", or with none
// "Everything on this PC is synced."; with apps whose data cannot be read (their labels)
// it says instead that their changes cannot be counted.
std::string pendingLine(std::int64_t pending, const std::vector<std::string>& unavailable = {});

// The rejected changes of notes, then those of budget, each as "Couldn't save: " and its text,
// each app's followed by a line for the rows from its server it cannot show.
std::vector<std::string> rejectedLines(const AppSyncState& notes, const AppSyncState& budget);

// The first paragraph of the sign-out question: the plain one, or with changes still
// unsynced the warning that they are lost.
std::string signOutFirstParagraph(std::int64_t unsynced);

inline constexpr const char* kSignOutTitle = "Sign out of Zavrik?";
inline constexpr const char* kSignOutFocusParagraph =
    "Zavrik Focus on this PC stays signed in, so blocking and schedules keep working.";
inline constexpr const char* kSignOutAction = "Sign out";
inline constexpr const char* kSignOutAnywayAction = "Sign out anyway";

}  // namespace hub
