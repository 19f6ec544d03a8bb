#include "notes/scope.h"

#include "notes/data/app_database.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/auth/auth_repository.h"
#include "notes/data/auth/secure_token_store.h"
#include "notes/data/remote/api_client.h"
#include "notes/data/remote/attachments_api.h"
#include "notes/data/remote/social_api.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/sync/sync_service.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"

namespace notes {

Scope::Scope(Inputs inputs) : _inputs(std::move(inputs)) {}

Scope::~Scope() { dispose(); }

void Scope::dispose() {
    if (_disposed) return;
    _disposed = true;
    *_alive = false;
    // The sync first: it listens to the sign-in state.
    if (_sync) _sync->dispose();
    _sync.reset();
    _auth.reset();
}

bool Scope::isEmbedded() const { return notes::isEmbedded(_inputs.embedConfig); }

std::string Scope::prefsPrefix() const { return notes::prefsPrefix(_inputs.embedConfig); }

platform::prefs::Prefs& Scope::preferences() const {
    if (!_inputs.preferences) throw MissingPreferences();
    return *_inputs.preferences;
}

std::string Scope::lastPulledAtKey() const { return prefsPrefix() + "sync.last_pulled_at"; }

const std::shared_ptr<AppDatabase>& Scope::database() {
    if (!_inputs.database) _inputs.database = std::make_shared<AppDatabase>();
    return _inputs.database;
}

const std::shared_ptr<TokenStore>& Scope::tokenStore() {
    if (!_tokenStore) _tokenStore = _inputs.tokenStore ? _inputs.tokenStore : std::make_shared<SecureTokenStore>();
    return _tokenStore;
}

const std::shared_ptr<ApiClient>& Scope::apiClient() {
    if (!_apiClient) {
        if (_inputs.apiClientFactory) {
            _apiClient = _inputs.apiClientFactory();
        } else {
            std::weak_ptr<bool> alive = _alive;
            _apiClient = std::make_shared<ApiClient>(
                [this, alive] {
                    if (auto a = alive.lock(); a && *a) auth().sessionExpired();
                },
                tokenStore());
        }
    }
    return _apiClient;
}

const std::shared_ptr<AuthRepository>& Scope::authRepository() {
    if (!_authRepository)
        _authRepository = std::make_shared<AuthRepository>(apiClient(), tokenStore(), &preferences(), prefsPrefix());
    return _authRepository;
}

AuthNotifier& Scope::auth() {
    if (!_auth) {
        AuthNotifier::Inputs in;
        in.repository = [this] { return authRepository(); };
        in.embedConfig = _inputs.embedConfig;
        in.database = database();
        in.preferences = &preferences();
        in.cursorKey = lastPulledAtKey();
        _auth = std::make_unique<AuthNotifier>(std::move(in));
    }
    return *_auth;
}

std::string Scope::meUlid() { return auth().meUlid(); }

platform::connectivity::Connectivity& Scope::connectivity() {
    if (!_inputs.connectivity) _inputs.connectivity = std::make_shared<platform::connectivity::SystemConnectivity>();
    return *_inputs.connectivity;
}

const std::shared_ptr<SyncService>& Scope::syncService() {
    if (!_syncService) {
        platform::prefs::Prefs* prefs = &preferences();
        const std::string key = lastPulledAtKey();
        std::weak_ptr<bool> alive = _alive;
        _syncService = std::make_shared<SyncService>(
            database(), apiClient(),
            [prefs, key]() -> QCoro::Task<std::optional<std::string>> {
                std::optional<std::string> cursor = prefs->getString(key);
                co_return cursor;
            },
            [prefs, key](std::string cursor) -> QCoro::Task<> {
                prefs->setString(key, cursor);
                co_return;
            },
            [this, alive] {
                const auto a = alive.lock();
                return a && *a ? meUlid() : std::string();
            },
            [alive] {
                const auto a = alive.lock();
                return a && *a;
            });
    }
    return _syncService;
}

SyncNotifier& Scope::sync() {
    if (!_sync) {
        SyncNotifier::Inputs in;
        in.database = database();
        in.auth = &auth();
        in.connectivity = &connectivity();
        in.service = [this] { return syncService(); };
        in.storedCursor = preferences().getString(lastPulledAtKey());
        if (_inputs.embedConfig && _inputs.embedConfig->syncInterval.count() > 0)
            in.periodic = _inputs.embedConfig->syncInterval;
        in.debounce = _inputs.syncDebounce;
        _sync = std::make_unique<SyncNotifier>(std::move(in));
    }
    return *_sync;
}

SocialApi& Scope::socialApi() {
    if (!_socialApi) _socialApi = std::make_unique<SocialApi>(apiClient());
    return *_socialApi;
}

AttachmentsApi& Scope::attachmentsApi() {
    if (!_attachmentsApi) _attachmentsApi = std::make_unique<AttachmentsApi>(apiClient());
    return *_attachmentsApi;
}

}  // namespace notes
