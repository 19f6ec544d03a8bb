#pragma once
// Every call of the notes app to the notes server goes through one ApiClient's HTTP
// client: base address, time-outs, JSON headers, the bearer token of the stored session,
// and after a 401 one refresh and one replay.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "notes/data/auth/token_store.h"
#include "notes/data/remote/api_exception.h"
#include "platform/http/guard.h"
#include "platform/http/session_client.h"

namespace notes {

class ApiClient : public platform::http::SessionClient<TokenStore, StoredSession> {
public:
    // The notes server's API base of this build: its origin (ZAVRIK_NOTES_URL) + "/api/v1".
    static std::string defaultBaseUrl();

    // Without a client it makes one. Either way it sets the base URL (given or built-in),
    // 10 s connect and 20 s receive time-outs and the JSON headers, and appends its queued
    // interceptor after any the client already has.
    ApiClient(Callback onSessionExpired, std::shared_ptr<TokenStore> tokenStore,
              std::optional<std::string> baseUrl = std::nullopt,
              std::shared_ptr<platform::http::HttpClient> httpClient = nullptr);

    const Callback& onSessionExpired() const { return _onSessionExpired; }

    // A session whose access token is valid now, or none; never throws for an HTTP
    // failure. The built-in one posts "/auth/refresh" on a plain client of its own.
    QCoro::Task<std::optional<StoredSession>> refreshSession() override;

protected:
    // The path up to its first "?" ends with one of the four session endpoints.
    static bool _isAuthPath(const std::string& path);

private:
    Callback _onSessionExpired;
};

// Awaits `call`; a failed HTTP exchange comes out as ApiException, any other failure
// unchanged.
template <typename T>
QCoro::Task<T> guard(QCoro::Task<T> call) {
    return platform::http::guardAs<ApiException>(std::move(call));
}

}  // namespace notes
