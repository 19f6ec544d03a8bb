#include "budget/features/help/whats_new.h"

namespace budget {

QCoro::Task<std::vector<Feature>> takeUnseenFeatures(std::shared_ptr<BudgetPrefs> prefs) {
    std::vector<Feature> unseen = unseenFeatures(parseSeen(prefs->getString(kWhatsNewSeenKey)));
    // Stored first, so closing the app while the sheet is open does not offer it again.
    co_await prefs->setString(kWhatsNewSeenKey, std::to_string(kWhatsNewVersion));
    co_return unseen;
}

}  // namespace budget
