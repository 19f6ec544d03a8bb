#pragma once
// The budget app's string preferences. Alone the keys are stored as they are; inside the
// workspace under the prefix "budget.", so its keys sit beside the other apps' keys.

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace platform::prefs {
class Prefs;
}

namespace budget {

// Keys of the budget app (before any prefix).
inline constexpr char kThemeModeKey[] = "theme_mode";
inline constexpr char kCurrencyKey[] = "currency";
// The pull cursors live in the budget database under these keys; a file from before that
// has them here, taken over once.
inline constexpr char kLedgerCursorKey[] = "sync.last_pulled_at.v6";
inline constexpr char kSharedCursorKey[] = "sync.shared_last_pulled_at.v7";

class BudgetPrefs {
public:
    virtual ~BudgetPrefs() = default;
    // From the store's memory copy.
    virtual std::optional<std::string> getString(const std::string& key) const = 0;
    virtual QCoro::Task<> setString(std::string key, std::string value) = 0;
    virtual QCoro::Task<> remove(std::string key) = 0;
    // Every key of this app; other prefixes stay.
    virtual QCoro::Task<> clear() = 0;
};

class SharedPreferencesBudgetPrefs : public BudgetPrefs {
public:
    // The store must outlive this object.
    SharedPreferencesBudgetPrefs(platform::prefs::Prefs& store, std::string prefix);

    const std::string& prefix() const { return _prefix; }

    std::optional<std::string> getString(const std::string& key) const override;
    QCoro::Task<> setString(std::string key, std::string value) override;
    QCoro::Task<> remove(std::string key) override;
    // Empty prefix: the whole store; otherwise only the keys under the prefix.
    QCoro::Task<> clear() override;

private:
    platform::prefs::Prefs* _store;
    std::string _prefix;
};

}  // namespace budget
