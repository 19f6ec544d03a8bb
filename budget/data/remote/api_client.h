#pragma once
// Every budget call to the budget server goes through one ApiClient: base address,
// time-outs, JSON headers, the bearer token of the stored session, and after a 401 one
// refresh and one replay. A refused refresh ends the session through onDeadSession.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

#include "budget/data/auth/token_store.h"
#include "budget/data/remote/api_exception.h"
#include "platform/http/guard.h"
#include "platform/http/session_client.h"

namespace budget {

class ApiClient : public platform::http::SessionClient<TokenStore, StoredSession> {
public:
    // The budget server's API base of this build: its origin (ZAVRIK_BUDGET_URL) + "/api/v1".
    static std::string defaultBaseUrl();

    // Without an HTTP client it makes one. Either way it sets the base URL, 10 s connect
    // and 20 s receive time-outs, the JSON headers, and appends its queued interceptor
    // after any the client already has.
    ApiClient(std::shared_ptr<TokenStore> tokenStore, Callback onDeadSession,
              std::string baseUrl = defaultBaseUrl(),
              std::shared_ptr<platform::http::HttpClient> httpClient = nullptr);

    const Callback& onDeadSession() const { return _onDeadSession; }

    // A session with a fresh access token, or none. The built-in one posts
    // "/auth/refresh" on a plain client of its own; a refused refresh clears the store
    // and runs onDeadSession, any other failure leaves the store as it was.
    QCoro::Task<std::optional<StoredSession>> refreshSession() override;

private:
    Callback _onDeadSession;
};

// The refresh answer lacks its tokens.
struct RefreshFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A request path that belongs to sign-in, registration, refresh or sign-out.
bool isAuthPath(const std::string& path);

// Awaits `call`; a failed HTTP exchange comes out as ApiException, any other failure
// unchanged.
template <typename T>
QCoro::Task<T> guard(QCoro::Task<T> call) {
    return platform::http::guardAs<ApiException>(std::move(call));
}

}  // namespace budget
