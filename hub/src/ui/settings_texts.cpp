/*
 * Builds the state-dependent sentences of the settings page from sync states, the focus mode and
 * counts of changes. Each function works from its arguments alone and returns finished text, so
 * they can be called in any order. Missing messages and counts of one have their own wording.
 */
#include "hub/src/ui/settings_texts.h"

#include "hub/focus/focus_controller.h"
#include "hub/src/ui/home_texts.h"
#include "hub/src/ui/page_time.h"
#include "kit/sync/sync_wording.h"

namespace hub {

std::string _syncDetail(const AppSyncState& state) {
    // Built ahead of the switch because several statuses share it: offline puts a prefix before
    // it, idle and needsSignIn return it alone. The other statuses drop the time.
    const std::string base =
        state.lastSyncedAt ? "Synced " + monthDayTime(state.lastSyncedAt->instant()) : std::string("Not synced yet");
    switch (state.status) {
        case SyncStatus::syncing:
            return "Syncing…";
        case SyncStatus::offline:
            return "Offline · " + base;
        case SyncStatus::error:
            // Only a missing message brings the fallback; a message that is set but empty is
            // returned as it is.
            return state.message ? *state.message : std::string("Sync failed");
        case SyncStatus::unavailable:
            return state.message ? *state.message : unavailableMessage(false);
        case SyncStatus::idle:
        case SyncStatus::needsSignIn:
            break;
    }
    return base;
}

std::string focusDetail(focus::FocusMode mode, const std::optional<std::string>& serviceEmail) {
    switch (mode) {
        case focus::FocusMode::checking:
            return {};
        case focus::FocusMode::service:
            // An empty address counts as unknown, so the line never ends in a bare separator.
            if (serviceEmail && !serviceEmail->empty()) return "Zavrik Focus on this PC · " + *serviceEmail;
            return "Zavrik Focus on this PC";
        case focus::FocusMode::cloud:
            return "Zavrik Focus is not installed on this PC";
    }
    return {};
}

std::string pendingLine(std::int64_t pending, const std::vector<std::string>& unavailable) {
    std::string counted;
    if (pending > 0) counted = std::to_string(pending) + " change" + (pending == 1 ? "" : "s") + " waiting to sync.";
    // "Everything" is claimed only when nothing is pending and no app is unreadable, since an
    // unreadable one may hold changes of its own. With 2 pending and one unreadable app, the text
    // is "2 changes waiting to sync." followed by the sentence about that app.
    if (unavailable.empty()) return pending > 0 ? counted : "Everything on this PC is synced.";
    const std::string unknown = "Unsynced changes in " + unreadableApps(unavailable) + " can't be counted: " +
                                (unavailable.size() == 1 ? "its" : "their") + " data can't be read.";
    return counted.empty() ? unknown : counted + " " + unknown;
}

std::vector<std::string> rejectedLines(const AppSyncState& notes, const AppSyncState& budget) {
    std::vector<std::string> lines;
    // Pointers keep the loop from copying both states, which a braced list of the objects
    // themselves would do.
    for (const auto* state : {&notes, &budget}) {
        for (const auto& text : state->rejected) lines.push_back("Couldn't save: " + text);
        if (state->unshown > 0) lines.push_back(kit::unshownLine(state->unshown));
    }
    return lines;
}

std::string signOutFirstParagraph(std::int64_t unsynced) {
    if (unsynced == 1) return "1 change on this PC hasn't synced yet and is lost if you sign out now.";
    if (unsynced > 1) {
        return std::to_string(unsynced) + " changes on this PC haven't synced yet and are lost if you sign out now.";
    }
    // Zero lands here, and so would a negative count, as the tests above take only 1 and more than
    // 1.
    return "Your notes and budget are removed from this PC. Everything stays in your account and comes back when you "
           "sign in again.";
}

}  // namespace hub
