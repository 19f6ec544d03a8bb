/*
 * Sets up the request pipeline for Radar's calls and renews the stored session. The constructor
 * installs a policy that reports a no-access answer at once, without a refresh. refreshSession()
 * runs its own exchange, in which a refused answer selects a callback and a good one becomes the
 * new session through sessionFromRefresh.
 */
#include "radar/core/api_client.h"

#include "platform/http/api_base.h"
#include "platform/http/session_refresh.h"
#include "radar/core/json_read.h"

namespace radar {

namespace {

// "access_token" is required; a missing refresh token or user keeps the stored one.
std::optional<StoredSession> sessionFromRefresh(const StoredSession& stored, const platform::http::Response& reply) {
    const auto json = answerJson(reply);
    // A body that is not JSON reads as null here, so the throw below comes before the later lines
    // dereference json.
    const Json& access = json ? json_read::member(*json, "access_token") : Json();
    if (!access.is_string()) throw FormatError("refresh answer without an access token");
    const Json& refresh = json_read::member(*json, "refresh_token");
    const Json& user = json_read::member(*json, "user");
    return stored.copyWith(access.get<std::string>(),
                           refresh.is_string() ? refresh.get<std::string>() : stored.refreshToken,
                           user.is_object() ? std::optional(AuthUser::fromJson(user)) : std::nullopt);
}

}  // namespace

#ifndef ZAVRIK_RADAR_URL
#error "the server origins must be defined by the build"
#endif
std::string ApiClient::defaultBaseUrl() { return platform::http::apiBaseOf(ZAVRIK_RADAR_URL); }

// Matches anywhere in the path, so "/auth/login" and "/api/v1/auth/login" both count.
bool isAuthPath(const std::string& path) { return path.find("/auth/") != std::string::npos; }

ApiClient::ApiClient(std::shared_ptr<TokenStore> tokens, std::shared_ptr<platform::http::HttpClient> http,
                     std::optional<std::string> baseUrl, Callback onSessionExpired, Callback onNoAccess)
    : SessionClient(std::move(tokens), std::move(http)),
      _onSessionExpired(std::move(onSessionExpired)),
      _onNoAccess(std::move(onNoAccess)) {
    // Runs in the body because the base class is built before the callbacks are set.
    installPipeline(baseUrl ? std::move(*baseUrl) : defaultBaseUrl(), _policy());
}

platform::http::SessionPolicy ApiClient::_policy() {
    auto policy = usualPolicy(isAuthPath);
    // The lambda holds this and reads _onNoAccess when a failure arrives, so the client must stay
    // at its address while the policy is in use. False leaves the failure to the rest of the
    // policy.
    policy.passesOnAtOnce = [this](const platform::http::HttpError& failure) {
        if (!isNoAccessAnswer(failure)) return false;
        if (_onNoAccess) _onNoAccess();
        return true;
    };
    return policy;
}

// Never throws for an HTTP failure. Refused for lack of access: the store is cleared
// and onNoAccess runs; refused token (401 or 422): cleared and onSessionExpired runs.
QCoro::Task<std::optional<StoredSession>> ApiClient::refreshSession() {
    auto refusedToken = platform::http::refusedTokenRuns(_onSessionExpired);
    // No access is tested first; any other failure is left to refusedToken. The callback is
    // copied, so this lambda does not reach back into the client.
    auto refusal = [refusedToken, onNoAccess = _onNoAccess](const platform::http::HttpError& failure) {
        return isNoAccessAnswer(failure) ? std::optional(onNoAccess) : refusedToken(failure);
    };
    return platform::http::refreshStoredSession<StoredSession>(platform::http::RefreshCall(http()), tokenStore(),
                                                               {refusal, sessionFromRefresh});
}

}  // namespace radar
