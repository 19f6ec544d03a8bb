#pragma once
// What the title bars' sync button shows for a sync state.

#include <QtCore/QString>

#include "notes/data/sync/sync_notifier.h"

namespace notes {

struct SyncButtonLook {
    QString icon;     // "cloud-done", "cloud-upload", "progress", "cloud-off"
    QString tooltip;
    QString colour;   // "onSurfaceVariant", "primary", "error"
    bool enabled = true;
    int badge = 0;    // shown only when not 0
};

SyncButtonLook syncButtonLook(const SyncState& state, Micros now);

}  // namespace notes
