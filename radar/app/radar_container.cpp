/*
 * Builds Radar's services on demand and wires them together. Each accessor creates its object on
 * the first call, from an override or a default, and later returns the same one. Asking for a
 * service pulls in what it needs: feeds() makes the API, which makes the client, which takes the
 * token store. The client reports back to the sign-in state through callbacks into the container,
 * which closes the circle without a construction loop.
 */
#include "radar/app/radar_container.h"

#include <stdexcept>

#include "radar/app/auth_notifier.h"
#include "platform/async/detach.h"
#include "radar/app/link_opener.h"
#include "radar/app/radar_router.h"
#include "radar/core/secure_token_store.h"
#include "radar/features/feed/feeds.h"

namespace radar {

RadarContainer::RadarContainer(Overrides overrides, QObject* parent)
    : QObject(parent), _overrides(std::move(overrides)) {}

// Members go in reverse order of use: the feeds and the sign-in state before the
// services they call.
RadarContainer::~RadarContainer() {
    // The router goes first because it was given a pointer to the sign-in state.
    _router.reset();
    _feeds.reset();
    _auth.reset();
    _authRepository.reset();
    _radarApi.reset();
    _apiClient.reset();
}

const EmbedConfig* RadarContainer::embedConfig() const {
    // Points into the container's own overrides, so it is valid only while the container lives.
    return _overrides.embedConfig ? &*_overrides.embedConfig : nullptr;
}

std::string RadarContainer::prefsPrefix() const { return isEmbedded() ? std::string("radar.") : std::string(); }

platform::prefs::Prefs& RadarContainer::sharedPreferences() {
    if (!_overrides.preferences) throw std::logic_error("sharedPreferencesProvider must be overridden");
    return *_overrides.preferences;
}

const std::shared_ptr<TokenStore>& RadarContainer::tokenStore() {
    if (!_tokenStore) {
        _tokenStore = _overrides.tokenStore ? _overrides.tokenStore : std::make_shared<SecureTokenStore>();
    }
    return _tokenStore;
}

ApiClient& RadarContainer::apiClient() {
    if (!_apiClient) {
        if (_overrides.apiClient) {
            // The factory must not call apiClient() on this container: _apiClient is still empty
            // and the call would recurse. baseUrl and httpAdapter are not applied to its client
            // here.
            _apiClient = _overrides.apiClient(*this);
        } else {
            // The callbacks go through the container: the sign-in state is made when first needed.
            auto client = std::make_unique<ApiClient>(
                tokenStore(), nullptr, _overrides.baseUrl, [this] { auth().sessionExpired(); },
                [this] { platform::async::detach(auth().noAccess(), "radar no-access"); });
            if (_overrides.httpAdapter) client->http().setTransport(_overrides.httpAdapter);
            _apiClient = std::move(client);
        }
    }
    return *_apiClient;
}

RadarApi& RadarContainer::radarApi() {
    if (!_radarApi) _radarApi = std::make_unique<RadarApi>(apiClient());
    return *_radarApi;
}

AuthRepository& RadarContainer::authRepository() {
    if (!_authRepository) _authRepository = std::make_unique<AuthRepository>(apiClient(), tokenStore());
    return *_authRepository;
}

FeedCache& RadarContainer::feedCache() {
    if (!_feedCache) {
        // The shared preferences are asked for only without a cache override, so a missing
        // preferences override throws only then.
        _feedCache = std::make_unique<FeedCache>(_overrides.cache ? *_overrides.cache : sharedPreferences(), prefsPrefix());
    }
    return *_feedCache;
}

PushService& RadarContainer::pushService() {
    if (!_pushService) {
        _pushService = _overrides.pushService ? _overrides.pushService : std::make_shared<NoPushService>();
    }
    return *_pushService;
}

Feeds& RadarContainer::feeds() {
    if (!_feeds) _feeds = std::make_unique<Feeds>(radarApi(), feedCache(), _overrides.clock);
    return *_feeds;
}

AuthNotifier& RadarContainer::auth() {
    // Receives the container rather than services, so making it does not create the API client.
    if (!_auth) _auth = std::make_unique<AuthNotifier>(*this);
    return *_auth;
}

const LinkOpener& RadarContainer::linkOpener() {
    // An empty std::function counts as no override. A host's opener replaces openLink together
    // with its link check.
    if (!_linkOpener) _linkOpener = _overrides.linkOpener ? _overrides.linkOpener : LinkOpener(openLink);
    return _linkOpener;
}

RadarRouter& RadarContainer::router() {
    // Creates the sign-in state too if nothing has asked for it yet.
    if (!_router) _router = std::make_unique<RadarRouter>(isEmbedded(), &auth());
    return *_router;
}

Timestamp RadarContainer::now() const {
    if (_overrides.clock) return _overrides.clock();
    // Cast to Timestamp's own duration, since the system clock may tick more finely.
    return std::chrono::time_point_cast<Timestamp::duration>(std::chrono::system_clock::now());
}

}  // namespace radar
