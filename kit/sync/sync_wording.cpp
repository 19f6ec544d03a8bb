/*
 * Turns the state of a sync into the texts and button look that the user sees. `syncButtonLook`
 * picks by status and asks `syncedLabel` for the age when idle with nothing pending, then adds
 * `unshownLine` where needed. `syncFailureMessage` separately turns an exception into a sentence.
 * The current time and the zone are passed in, so the labels depend on their arguments alone.
 */
#include "kit/sync/sync_wording.h"

#include <filesystem>

#include <QtCore/QDebug>

#include "platform/sql/open_check.h"
#include "platform/time/calendar.h"
#include "platform/time/clock.h"

namespace kit {

namespace {

using namespace std::chrono;

// Splits the local time since midnight and drops the seconds: 17:08:42 becomes 17 hours and 8
// minutes.
std::string clock(Micros t, const date::time_zone* zone) {
    const auto local = platform::time::localTime(t, zone);
    const auto sinceMidnight = local - date::floor<date::days>(local);
    const auto hour = duration_cast<hours>(sinceMidnight);
    return platform::time::clockTime(hour, duration_cast<minutes>(sinceMidnight - hour));
}

}  // namespace

std::string syncedLabel(std::optional<Micros> at, Micros now, const date::time_zone* zone) {
    if (!at) return "Not synced yet";
    const auto elapsed = now - *at;
    // A negative age, from a time ahead of `now`, also ends here.
    if (elapsed < minutes(1)) return "Synced just now";
    if (elapsed < hours(1)) return "Synced " + std::to_string(duration_cast<minutes>(elapsed).count()) + " min ago";
    const date::year_month_day then = platform::time::localDate(*at, zone);
    // Both tests are needed. 11 PM on 4 March seen at 8 AM on 5 March is only 9 hours old but gets
    // its date; the 24-hour limit keeps the same day number of another month out.
    if (elapsed < hours(24) && then.day() == platform::time::localDate(now, zone).day())
        return "Synced at " + clock(*at, zone);
    return "Synced " + std::string(platform::time::monthAbbreviation(then.month())) + " " +
           std::to_string(static_cast<unsigned>(then.day())) + " " + clock(*at, zone);
}

SyncButtonLook syncButtonLook(SyncLookStatus status, std::int64_t pending, std::optional<Micros> lastSyncedAt,
                              const std::optional<std::string>& message, Micros now, const date::time_zone* zone,
                              std::int64_t unshown) {
    SyncButtonLook look;
    switch (status) {
        case SyncLookStatus::idle:
            // Waiting changes take precedence over the last sync time: 3 pending gives the upload
            // icon and a badge of 3.
            if (pending >= 1) {
                look.icon = "cloud-upload";
                look.tooltip = std::to_string(pending) + " change(s) waiting to sync";
                look.badge = pending;
            } else {
                look.icon = "cloud-done";
                look.tooltip = syncedLabel(lastSyncedAt, now, zone);
            }
            look.colour = "onSurfaceVariant";
            break;
        case SyncLookStatus::syncing:
            look.icon = "progress";
            look.tooltip = "Syncing\u2026";
            look.colour = "primary";
            look.enabled = false;
            break;
        case SyncLookStatus::offline:
            look.icon = "cloud-off";
            look.tooltip = "Offline \u2014 changes are saved on this device";
            look.colour = "onSurfaceVariant";
            break;
        case SyncLookStatus::error:
            look.icon = "cloud-off";
            // `message` is used in this state only.
            look.tooltip = message ? *message : "Sync failed";
            look.colour = "error";
            break;
    }
    // After the switch, so the line joins the tooltip of whichever status applies.
    if (unshown > 0) look.tooltip += "\n" + unshownLine(unshown);
    return look;
}

std::string unshownLine(std::int64_t count) {
    if (count == 1) return "1 item from the server can't be shown here: it holds a value this app can't keep.";
    return std::to_string(count) +
           " items from the server can't be shown here: each holds a value this app can't keep.";
}

// Rethrows to sort the error by its type, so `error` must not be null. An unusable database
// returns its own sentence at once, whatever `answerUnreadable` says; other errors are logged and
// fall through to the last line.
std::string syncFailureMessage(std::exception_ptr error, bool answerUnreadable) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::sql::UnusableDatabase& e) {
        // The database logged it already.
        const std::string file = std::filesystem::path(e.file()).filename().string();
        // Only the file's name is shown, without its folders: "Sync failed: notes.db is damaged.
        // It is kept as it is."
        return "Sync failed: " + file +
               (e.reason() == platform::sql::UnusableDatabase::Reason::newerVersion
                    ? " was made by a newer version"
                    : " is damaged") +
               ". It is kept as it is.";
    } catch (const std::exception& e) {
        qWarning("sync failed: %s", e.what());
    } catch (...) {
        qWarning("sync failed");
    }
    return answerUnreadable ? kUnreadableAnswerMessage : kSyncFailedMessage;
}

}  // namespace kit
