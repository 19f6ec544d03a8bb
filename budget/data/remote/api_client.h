#pragma once
// Every budget call to the budget server goes through one ApiClient: base address,
// time-outs, JSON headers, the bearer token of the stored session, and after a 401 one
// refresh and one replay. A refused refresh ends the session through onDeadSession.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "budget/data/auth/token_store.h"
#include "budget/data/remote/api_exception.h"
#include "platform/http/http_client.h"

namespace budget {

class ApiClient {
public:
    using Callback = std::function<void()>;

    // The budget server's API base of this build: its origin (ZAVRIK_BUDGET_URL) + "/api/v1".
    static std::string defaultBaseUrl();
    static constexpr const char* kRetriedFlag = "zavrik.retried";

    // Without an HTTP client it makes one. Either way it sets the base URL, 10 s connect
    // and 20 s receive time-outs, the JSON headers, and appends its queued interceptor
    // after any the client already has.
    ApiClient(std::shared_ptr<TokenStore> tokenStore, Callback onDeadSession,
              std::string baseUrl = defaultBaseUrl(),
              std::shared_ptr<platform::http::HttpClient> httpClient = nullptr);
    virtual ~ApiClient();

    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    platform::http::HttpClient& http() const { return *_httpClient; }
    const std::shared_ptr<platform::http::HttpClient>& httpClient() const { return _httpClient; }
    const std::shared_ptr<TokenStore>& tokenStore() const { return _tokenStore; }
    const Callback& onDeadSession() const { return _onDeadSession; }

    // A session with a fresh access token, or none. The built-in one posts
    // "/auth/refresh" on a plain client of its own; a refused refresh clears the store
    // and runs onDeadSession, any other failure leaves the store as it was.
    virtual QCoro::Task<std::optional<StoredSession>> refreshSession();

private:
    class Pipeline;

    std::shared_ptr<TokenStore> _tokenStore;
    Callback _onDeadSession;
    std::shared_ptr<platform::http::HttpClient> _httpClient;
    std::shared_ptr<Pipeline> _pipeline;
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
    std::optional<ApiException> failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            co_return;
        } else {
            co_return co_await std::move(call);
        }
    } catch (const platform::http::HttpError& error) {
        failure = ApiException::from(error);
    }
    throw *failure;
}

}  // namespace budget
