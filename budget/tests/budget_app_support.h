#pragma once
// A budget scope as the workspace builds it, over the fake budget server: an in-memory
// database, prefixed preferences in a temporary file, a signed-in token store and a
// hand-set connection.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "budget/app/scope.h"
#include "budget/tests/budget_sync_support.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace budgettest {

class ScopeFixture {
public:
    ScopeFixture() {
        server.addAccount(person(kAnna, "Anna"));
        prefsStore = std::make_unique<platform::prefs::Prefs>(dir.file("prefs.json"));
        db = std::make_unique<budget::AppDatabase>(":memory:");
        tokens = std::make_shared<MemoryTokenStore>();
    }

    void signIn(const std::string& user = kAnna) {
        const auto grant = server.grantFor(user);
        tokens->session = budget::StoredSession{grant["access_token"].get<std::string>(),
                                                grant["refresh_token"].get<std::string>(),
                                                budget::AuthUser::fromJson(grant["user"])};
    }

    std::shared_ptr<budget::ApiClient> makeClient() {
        return std::make_shared<budget::ApiClient>(tokens, [this] { ++deadSessions; }, server.apiBase());
    }

    // The five replacements of an embedded scope; `embedded` false keeps the other defaults.
    budget::Scope::Overrides overrides(bool embedded = true) {
        budget::Scope::Overrides o;
        budget::EmbedConfig config;
        config.embedded = embedded;
        config.hostOwnsTheme = embedded;
        config.onSessionExpired = [this] { ++expiredCalls; };
        config.syncInterval = interval;
        o.embedConfig = config;
        o.database = db.get();
        o.budgetPrefs = std::make_shared<budget::SharedPreferencesBudgetPrefs>(*prefsStore, prefix);
        o.tokenStore = tokens;
        o.apiClient = makeClient();
        return o;
    }

    budget::Scope::Options options() {
        budget::Scope::Options o;
        o.sharedPreferences = prefsStore.get();
        o.documentsFolder = dir.path();
        o.connectivity = connection;
        o.syncDebounce = debounce;
        return o;
    }

    std::unique_ptr<budget::Scope> makeScope(bool embedded = true) {
        return std::make_unique<budget::Scope>(overrides(embedded), options());
    }

    testkit::FakeBudgetServer server;
    testkit::TempDir dir;
    std::unique_ptr<platform::prefs::Prefs> prefsStore;
    std::unique_ptr<budget::AppDatabase> db;
    std::shared_ptr<MemoryTokenStore> tokens;
    std::shared_ptr<platform::connectivity::FakeConnectivity> connection =
        std::make_shared<platform::connectivity::FakeConnectivity>();
    std::string prefix = "budget.";
    std::optional<std::chrono::milliseconds> interval;
    // Long enough that a test decides when the debounced run happens.
    std::chrono::milliseconds debounce = std::chrono::seconds(30);
    int expiredCalls = 0;
    int deadSessions = 0;
};

}  // namespace budgettest
