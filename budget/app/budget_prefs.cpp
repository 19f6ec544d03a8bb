/*
 * Maps the app's keys onto a preference store by putting a prefix in front; the store call is made
 * before the returned task is handed back.
 */
#include "budget/app/budget_prefs.h"

#include "platform/prefs/prefs.h"

namespace budget {

SharedPreferencesBudgetPrefs::SharedPreferencesBudgetPrefs(platform::prefs::Prefs& store, std::string prefix)
    : _store(&store), _prefix(std::move(prefix)) {}

std::optional<std::string> SharedPreferencesBudgetPrefs::getString(const std::string& key) const {
    return _store->getString(_prefix + key);
}

QCoro::Task<> SharedPreferencesBudgetPrefs::setString(std::string key, std::string value) {
    _store->setString(_prefix + key, value);
    co_return;
}

QCoro::Task<> SharedPreferencesBudgetPrefs::remove(std::string key) {
    _store->remove(_prefix + key);
    co_return;
}

QCoro::Task<> SharedPreferencesBudgetPrefs::clear() {
    if (_prefix.empty()) {
        _store->clear();
        co_return;
    }
    for (const auto& key : _store->keys()) {
        // Matches the prefix at position 0 only: with "budget.", "budget.currency" goes, while
        // "old.budget.currency" stays.
        if (key.rfind(_prefix, 0) == 0) _store->remove(key);
    }
    co_return;
}

}  // namespace budget
