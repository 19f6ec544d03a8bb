#pragma once
// Radar's services and sign-in state, each made on first use and kept while the
// container lives. The host sets its overrides before anything is used: inside the
// workspace the embedding gives its config, preferences, token store and API client.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>

#include "platform/http/transport.h"
#include "platform/prefs/prefs.h"
#include "radar/core/api_client.h"
#include "radar/core/auth_repository.h"
#include "radar/core/token_store.h"
#include "radar/data/feed_cache.h"
#include "radar/data/push_service.h"
#include "radar/data/radar_api.h"

namespace radar {

class AuthNotifier;
class RadarRouter;
class RadarContainer;
class Feeds;

// Its presence marks Radar as embedded in the workspace.
struct EmbedConfig {
    std::string prefsPrefix;
    std::function<void()> onNeedsSignIn;
    std::function<void()> onNoAccess;
};

// Opens a link outside the app; answers whether it was opened.
using LinkOpener = std::function<bool(const std::string& uri)>;

// What the host sets before first use; everything left out takes the standalone default.
struct RadarOverrides {
    std::optional<EmbedConfig> embedConfig;
    // Shared, not owned; must outlive the container.
    platform::prefs::Prefs* preferences = nullptr;
    // Where the feed cache is kept (not owned; must outlive the container); none: the
    // shared preferences.
    platform::prefs::Prefs* cache = nullptr;
    std::shared_ptr<TokenStore> tokenStore;
    // Computed on first use of the API client; given this container.
    std::function<std::unique_ptr<ApiClient>(RadarContainer&)> apiClient;
    // When given, the default API client sends through it.
    std::shared_ptr<platform::http::Transport> httpAdapter;
    // The default API client's base address; the built-in one when absent.
    std::optional<std::string> baseUrl;
    std::shared_ptr<PushService> pushService;
    LinkOpener linkOpener;
    std::function<Timestamp()> clock;
};

class RadarContainer : public QObject {
    Q_OBJECT

public:
    using Overrides = RadarOverrides;

    explicit RadarContainer(Overrides overrides = {}, QObject* parent = nullptr);
    ~RadarContainer() override;

    const EmbedConfig* embedConfig() const;
    bool isEmbedded() const { return embedConfig() != nullptr; }
    // "radar." (the config's prefix) embedded, "" standalone.
    std::string prefsPrefix() const;

    // Throws std::logic_error "sharedPreferencesProvider must be overridden" without an override.
    platform::prefs::Prefs& sharedPreferences();
    const std::shared_ptr<TokenStore>& tokenStore();
    ApiClient& apiClient();
    RadarApi& radarApi();
    AuthRepository& authRepository();
    FeedCache& feedCache();
    PushService& pushService();
    Feeds& feeds();
    AuthNotifier& auth();
    const LinkOpener& linkOpener();
    // Built once; its redirect runs again on every sign-in change.
    RadarRouter& router();
    Timestamp now() const;

    // The digest period chosen ("daily" or "weekly"); kept while the container lives.
    const std::string& digestPeriod() const { return _digestPeriod; }
    void setDigestPeriod(std::string period) { _digestPeriod = std::move(period); }

    // The advisory shown beside list 0, 1 or 2 on wide layouts ("" for none); kept while
    // the container lives, so the pane shows it again when the section opens again.
    std::string& wideSelection(int list) { return _wideSelections.at(static_cast<std::size_t>(list)); }

    // True once the API client has been made (it is made lazily).
    bool hasApiClient() const { return static_cast<bool>(_apiClient); }

private:
    Overrides _overrides;
    std::shared_ptr<TokenStore> _tokenStore;
    std::unique_ptr<ApiClient> _apiClient;
    std::unique_ptr<RadarApi> _radarApi;
    std::unique_ptr<AuthRepository> _authRepository;
    std::unique_ptr<FeedCache> _feedCache;
    std::shared_ptr<PushService> _pushService;
    std::unique_ptr<Feeds> _feeds;
    std::unique_ptr<AuthNotifier> _auth;
    LinkOpener _linkOpener;
    std::unique_ptr<RadarRouter> _router;
    std::string _digestPeriod = "daily";
    std::array<std::string, 3> _wideSelections;
};

}  // namespace radar
