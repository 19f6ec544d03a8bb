#include "notes/data/remote/api_client.h"

#include <array>
#include <string_view>

#include "platform/http/api_base.h"
#include "platform/http/session_refresh.h"

namespace notes {

namespace {

std::optional<std::string> textAt(const Json& answer, const char* key) {
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An answer without both tokens as texts ends the refresh and the stored session stays;
// the user stays the stored one whatever the answer says.
std::optional<StoredSession> sessionFromRefresh(const StoredSession& stored, const platform::http::Response& reply) {
    const Json answer = platform::http::bodyJson(reply).value_or(Json());
    if (!answer.is_object()) return std::nullopt;
    auto access = textAt(answer, "access_token");
    auto refresh = textAt(answer, "refresh_token");
    if (!access || !refresh) return std::nullopt;
    return stored.copyWith(std::move(*access), std::move(*refresh));
}

}  // namespace

#ifndef ZAVRIK_NOTES_URL
#error "the server origins must be defined by the build"
#endif
std::string ApiClient::defaultBaseUrl() { return platform::http::apiBaseOf(ZAVRIK_NOTES_URL); }

bool ApiClient::_isAuthPath(const std::string& path) {
    const std::string_view bare = std::string_view(path).substr(0, path.find('?'));
    static constexpr std::array<std::string_view, 4> kSessionEndpoints{"/auth/login", "/auth/register",
                                                                       "/auth/refresh", "/auth/logout"};
    for (const auto endpoint : kSessionEndpoints)
        if (bare.ends_with(endpoint)) return true;
    return false;
}

ApiClient::ApiClient(Callback onSessionExpired, std::shared_ptr<TokenStore> tokenStore,
                     std::optional<std::string> baseUrl, std::shared_ptr<platform::http::HttpClient> httpClient)
    : SessionClient(std::move(tokenStore), std::move(httpClient)), _onSessionExpired(std::move(onSessionExpired)) {
    installPipeline(baseUrl ? std::move(*baseUrl) : defaultBaseUrl(), usualPolicy(_isAuthPath));
}

// Never throws for an HTTP failure: a refused refresh (401 or 422) clears the store and
// reports the expired session, any other failure gives none and keeps the store.
QCoro::Task<std::optional<StoredSession>> ApiClient::refreshSession() {
    platform::http::RefreshRules<StoredSession> rules{platform::http::refusedTokenRuns(_onSessionExpired),
                                                      sessionFromRefresh};
    return platform::http::refreshStoredSession(platform::http::RefreshCall(http()), tokenStore(), std::move(rules));
}

}  // namespace notes
