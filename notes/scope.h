#pragma once
// One notes app instance: what the host hands in (embedding settings, preferences,
// database, token store, API-client factory) and the services made from it on first use.
// Standalone, missing inputs get their defaults; the preferences have none.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "notes/core/embed_config.h"

namespace platform::prefs {
class Prefs;
}
namespace platform::connectivity {
class Connectivity;
}

namespace notes {

class AppDatabase;
class ApiClient;
class AttachmentsApi;
class AuthNotifier;
class AuthRepository;
class SocialApi;
class SyncNotifier;
class SyncService;
class TokenStore;

// Reading the preferences of a scope that was given none.
struct MissingPreferences : std::logic_error {
    MissingPreferences() : std::logic_error("sharedPreferencesProvider must be overridden") {}
};

class Scope {
public:
    struct Inputs {
        std::optional<EmbedConfig> embedConfig;
        // Required; the host keeps it alive longer than the scope.
        platform::prefs::Prefs* preferences = nullptr;
        // Default: the standalone database file.
        std::shared_ptr<AppDatabase> database;
        // Default: the secure store.
        std::shared_ptr<TokenStore> tokenStore;
        // Default: a plain client on the built-in address whose expired session signs out.
        std::function<std::shared_ptr<ApiClient>()> apiClientFactory;
        // Default: the platform's reachability.
        std::shared_ptr<platform::connectivity::Connectivity> connectivity;
        // Wait after a change of the dirty count before a pass.
        std::chrono::milliseconds syncDebounce{2000};
    };

    explicit Scope(Inputs inputs);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    const std::optional<EmbedConfig>& embedConfig() const { return _inputs.embedConfig; }
    bool isEmbedded() const;
    std::string prefsPrefix() const;
    // Throws MissingPreferences without an input.
    platform::prefs::Prefs& preferences() const;
    // Where the sync keeps its pull cursor.
    std::string lastPulledAtKey() const;

    const std::shared_ptr<AppDatabase>& database();
    const std::shared_ptr<TokenStore>& tokenStore();
    const std::shared_ptr<ApiClient>& apiClient();
    const std::shared_ptr<AuthRepository>& authRepository();
    AuthNotifier& auth();
    // The signed-in user's ulid at this moment, "" without one.
    std::string meUlid();
    platform::connectivity::Connectivity& connectivity();
    const std::shared_ptr<SyncService>& syncService();
    SyncNotifier& sync();
    SocialApi& socialApi();
    AttachmentsApi& attachmentsApi();

    // Stops the sync and drops the services; a pass in flight stops at its next step.
    void dispose();
    bool isDisposed() const { return _disposed; }

private:
    Inputs _inputs;
    bool _disposed = false;
    // Answers false once the scope is gone or disposed; shared with callbacks.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::shared_ptr<TokenStore> _tokenStore;
    std::shared_ptr<ApiClient> _apiClient;
    std::shared_ptr<AuthRepository> _authRepository;
    std::unique_ptr<AuthNotifier> _auth;
    std::shared_ptr<SyncService> _syncService;
    std::unique_ptr<SyncNotifier> _sync;
    std::unique_ptr<SocialApi> _socialApi;
    std::unique_ptr<AttachmentsApi> _attachmentsApi;
};

}  // namespace notes
