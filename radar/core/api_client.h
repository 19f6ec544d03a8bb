#pragma once
// Every Radar call to the radar server goes through one ApiClient: base address,
// time-outs, JSON headers, the bearer token of the stored session, the no-access
// callback, and after a 401 one refresh and one replay.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/http/guard.h"
#include "platform/http/session_client.h"
#include "radar/core/api_exception.h"
#include "radar/core/token_store.h"

namespace radar {

class ApiClient : public platform::http::SessionClient<TokenStore, StoredSession> {
public:
    // The radar server's API base of this build: its origin (ZAVRIK_RADAR_URL) + "/api/v1".
    static std::string defaultBaseUrl();

    // Without a client it makes one. Either way it sets the base URL (given or built-in),
    // 10 s connect and 20 s receive time-outs, the JSON headers, and appends its queued
    // interceptor after any the client already has.
    explicit ApiClient(std::shared_ptr<TokenStore> tokens,
                       std::shared_ptr<platform::http::HttpClient> http = nullptr,
                       std::optional<std::string> baseUrl = std::nullopt, Callback onSessionExpired = {},
                       Callback onNoAccess = {});

    TokenStore& tokens() const { return *tokenStore(); }
    const Callback& onSessionExpired() const { return _onSessionExpired; }
    const Callback& onNoAccess() const { return _onNoAccess; }

    // A session whose access token is valid now, or none; never throws for an HTTP
    // failure. The built-in one posts "/auth/refresh" on a plain client of its own.
    QCoro::Task<std::optional<StoredSession>> refreshSession() override;

private:
    // A no-access answer outside auth paths calls onNoAccess and is never refreshed.
    platform::http::SessionPolicy _policy();

    Callback _onSessionExpired;
    Callback _onNoAccess;
};

// A request path that belongs to sign-in, refresh or sign-out.
bool isAuthPath(const std::string& path);

// Awaits `call`; a failed HTTP exchange comes out as ApiException, any other failure
// unchanged.
template <typename T>
QCoro::Task<T> guard(QCoro::Task<T> call) {
    return platform::http::guardAs<ApiException>(std::move(call));
}

}  // namespace radar
