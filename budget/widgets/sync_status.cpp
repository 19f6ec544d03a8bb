/*
 * Translates the budget's sync state into the shared kit's terms and lets the kit choose the
 * button's look.
 */
#include "budget/widgets/sync_status.h"

namespace budget {

namespace {

kit::SyncLookStatus lookStatus(SyncStatus status) {
    // Without a default branch, compilers can warn when a new status is not mapped.
    switch (status) {
        case SyncStatus::idle: return kit::SyncLookStatus::idle;
        case SyncStatus::syncing: return kit::SyncLookStatus::syncing;
        case SyncStatus::offline: return kit::SyncLookStatus::offline;
        case SyncStatus::error: return kit::SyncLookStatus::error;
    }
    return kit::SyncLookStatus::idle;
}

}  // namespace

kit::SyncButtonLook syncButtonLook(const SyncState& state, TimePoint now, const date::time_zone* zone) {
    std::optional<kit::Micros> at;
    // Stays empty when no sync has happened yet.
    if (state.lastSyncedAt) at = state.lastSyncedAt->instant();
    return kit::syncButtonLook(lookStatus(state.status), state.pending, at, state.message, now,
                               zone ? zone : zoneOrCurrent(nullptr), state.unshown);
}

}  // namespace budget
