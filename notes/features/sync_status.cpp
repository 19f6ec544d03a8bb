#include "notes/features/sync_status.h"

#include "notes/core/formatting.h"

namespace notes {

SyncButtonLook syncButtonLook(const SyncState& state, Micros now) {
    SyncButtonLook look;
    switch (state.status) {
    case SyncStatus::idle: {
        if (state.pending >= 1) {
            look.icon = QStringLiteral("cloud-upload");
            look.tooltip = QString::number(state.pending) + QStringLiteral(" change(s) waiting to sync");
            look.badge = static_cast<int>(state.pending);
        } else {
            look.icon = QStringLiteral("cloud-done");
            std::optional<Micros> at;
            if (state.lastSyncedAt) at = state.lastSyncedAt->instant();
            look.tooltip = QString::fromStdString(syncedLabel(at, now, platform::sql::localZone()));
        }
        look.colour = QStringLiteral("onSurfaceVariant");
        break;
    }
    case SyncStatus::syncing:
        look.icon = QStringLiteral("progress");
        look.tooltip = QStringLiteral("Syncing…");
        look.colour = QStringLiteral("primary");
        look.enabled = false;
        break;
    case SyncStatus::offline:
        look.icon = QStringLiteral("cloud-off");
        look.tooltip = QStringLiteral("Offline — changes are saved on this device");
        look.colour = QStringLiteral("onSurfaceVariant");
        break;
    case SyncStatus::error:
        look.icon = QStringLiteral("cloud-off");
        look.tooltip = state.message ? QString::fromStdString(*state.message) : QStringLiteral("Sync failed");
        look.colour = QStringLiteral("error");
        break;
    }
    return look;
}

}  // namespace notes
