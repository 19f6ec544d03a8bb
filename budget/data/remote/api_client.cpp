/*
 * Sets up the HTTP pipeline for budget calls and renews the stored session. The constructor
 * installs the pipeline with isAuthPath as its test for sign-in paths, and refreshSession gives
 * the shared refresh routine a parser for the answer and a callback for a refused token.
 */
#include "budget/data/remote/api_client.h"

#include "platform/http/api_base.h"
#include "platform/http/session_refresh.h"

namespace budget {

namespace {

// Both tokens must be texts; the user stays the stored one.
std::optional<StoredSession> sessionFromRefresh(const StoredSession& stored, const platform::http::Response& reply) {
    const auto answer = platform::http::bodyJson(reply);
    if (!answer || !answer->is_object()) throw RefreshFormatError("refresh answer is not a JSON object");
    const auto access = answer->find("access_token");
    const auto refresh = answer->find("refresh_token");
    // An answer with just one of the tokens, or with a number in place of a text, throws here, so
    // no half-renewed session is built.
    if (access == answer->end() || !access->is_string() || refresh == answer->end() || !refresh->is_string())
        throw RefreshFormatError("refresh answer without both tokens");
    return stored.copyWith(access->get<std::string>(), refresh->get<std::string>());
}

}  // namespace

#ifndef ZAVRIK_BUDGET_URL
#error "the server origins must be defined by the build"
#endif
std::string ApiClient::defaultBaseUrl() { return platform::http::apiBaseOf(ZAVRIK_BUDGET_URL); }

// Matches anywhere in the path: "/auth/refresh" counts, while "/auth" without a closing slash does
// not.
bool isAuthPath(const std::string& path) { return path.find("/auth/") != std::string::npos; }

ApiClient::ApiClient(std::shared_ptr<TokenStore> tokenStore, Callback onDeadSession, std::string baseUrl,
                     std::shared_ptr<platform::http::HttpClient> httpClient)
    : SessionClient(std::move(tokenStore), std::move(httpClient)), _onDeadSession(std::move(onDeadSession)) {
    installPipeline(std::move(baseUrl), usualPolicy(isAuthPath));
}

// A refused refresh (401 or 422) clears the store and ends the session; any other
// failure leaves the store as it was.
QCoro::Task<std::optional<StoredSession>> ApiClient::refreshSession() {
    return platform::http::refreshStoredSession<StoredSession>(
        platform::http::RefreshCall(http()), tokenStore(),
        {platform::http::refusedTokenRuns(_onDeadSession), sessionFromRefresh});
}

}  // namespace budget
