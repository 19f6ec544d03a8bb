#pragma once
// The once-per-version check of "What's new": which features to offer, with the seen
// number stored as the current one before anything is shown.

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/app/budget_prefs.h"
#include "budget/features/help/help_content.h"

namespace budget {

// Reads "whats_new_seen", stores "12" (awaited), and gives the features newer than
// what was stored (all of them on a first start).
QCoro::Task<std::vector<Feature>> takeUnseenFeatures(std::shared_ptr<BudgetPrefs> prefs);

}  // namespace budget
