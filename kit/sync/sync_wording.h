#pragma once
// The wording of an app's last sync and of the title bars' sync button, shared by the
// notes and budget apps and the workspace's settings so that all of them read alike.

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace date {
class time_zone;
}

namespace kit {

using Micros = std::chrono::sys_time<std::chrono::microseconds>;

// "Not synced yet", "Synced just now" (also for a time ahead of now), "Synced 5 min ago",
// "Synced at 5:08 PM" (under 24 hours and the same day of the month), else
// "Synced Mar 4 5:08 PM". Ages are truncated to whole units.
std::string syncedLabel(std::optional<Micros> at, Micros now, const date::time_zone* zone);

enum class SyncLookStatus { idle, syncing, offline, error };

struct SyncButtonLook {
    std::string icon;     // "cloud-done", "cloud-upload", "progress", "cloud-off"
    std::string tooltip;
    std::string colour;   // "onSurfaceVariant", "primary", "error"
    bool enabled = true;  // false while a run is going
    std::int64_t badge = 0;  // shown only when not 0 (idle with pending changes)
};

// `unshown`: rows the server holds that this device cannot show; said on a line of its own
// below the tooltip when there are any.
SyncButtonLook syncButtonLook(SyncLookStatus status, std::int64_t pending, std::optional<Micros> lastSyncedAt,
                              const std::optional<std::string>& message, Micros now, const date::time_zone* zone,
                              std::int64_t unshown = 0);

// What the user is told of `count` (at least 1) rows from the server that cannot be shown:
// "1 item from the server can't be shown here: it holds a value this app can't keep."
std::string unshownLine(std::int64_t count);

// A failed sync in plain words: the server's answer that could not be read, a data file
// this build cannot use (named, and kept), or anything else. The details go to the log.
inline constexpr const char* kUnreadableAnswerMessage =
    "Sync failed: the server's answer could not be read. It will try again.";
inline constexpr const char* kSyncFailedMessage = "Sync failed. It will try again.";
// `answerUnreadable`: the app's own test of whether `error` is its format error.
std::string syncFailureMessage(std::exception_ptr error, bool answerUnreadable);

}  // namespace kit
