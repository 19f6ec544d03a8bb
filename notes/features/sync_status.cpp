/*
 * Turns a sync state into the icon, tooltip, colour, enabled flag and badge of a button. The
 * status is mapped to the shared kit's own enum, the kit decides the look, and its result is
 * converted to Qt types.
 */
#include "notes/features/sync_status.h"

#include "kit/sync/sync_wording.h"
#include "platform/sql/date_time.h"

namespace notes {

namespace {

kit::SyncLookStatus lookStatus(SyncStatus status) {
    switch (status) {
        case SyncStatus::idle: return kit::SyncLookStatus::idle;
        case SyncStatus::syncing: return kit::SyncLookStatus::syncing;
        case SyncStatus::offline: return kit::SyncLookStatus::offline;
        case SyncStatus::error: return kit::SyncLookStatus::error;
    }
    // Reached only by a value that no case lists.
    return kit::SyncLookStatus::idle;
}

}  // namespace

SyncButtonLook syncButtonLook(const SyncState& state, Micros now) {
    std::optional<Micros> at;
    // Without a last sync the time stays empty, and the kit receives it as absent.
    if (state.lastSyncedAt) at = state.lastSyncedAt->instant();
    const auto shared = kit::syncButtonLook(lookStatus(state.status), state.pending, at,
                                            state.message, now, platform::sql::localZone(), state.unshown);
    SyncButtonLook look;
    look.icon = QString::fromStdString(shared.icon);
    look.tooltip = QString::fromStdString(shared.tooltip);
    look.colour = QString::fromStdString(shared.colour);
    look.enabled = shared.enabled;
    look.badge = static_cast<int>(shared.badge);
    return look;
}

}  // namespace notes
