#pragma once
// What the budget title bars' sync button shows for the sync runner's state.

#include "budget/app/sync.h"
#include "budget/core/local_date.h"
#include "kit/sync/sync_wording.h"

namespace budget {

kit::SyncButtonLook syncButtonLook(const SyncState& state, TimePoint now, const date::time_zone* zone);

}  // namespace budget
