#pragma once
// What every app's REST client holds: its token store, its HTTP client (made when none
// is given) and the session pipeline installed on that client. The app's ApiClient adds
// its own rules through the policy and its own built-in refresh.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/http/http_client.h"
#include "platform/http/session_pipeline.h"

namespace platform::http {

template <typename Store, typename Session>
class SessionClient {
public:
    using Callback = std::function<void()>;
    static constexpr const char* kRetriedFlag = http::kRetriedFlag;

    virtual ~SessionClient() = default;
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    HttpClient& http() const { return *_httpClient; }
    const std::shared_ptr<HttpClient>& httpClient() const { return _httpClient; }
    const std::shared_ptr<Store>& tokenStore() const { return _tokenStore; }

    // A session whose access token is valid now, or none. The pipeline calls it after a
    // 401, so a subclass's own refresh is the one used.
    virtual QCoro::Task<std::optional<Session>> refreshSession() = 0;

protected:
    SessionClient(std::shared_ptr<Store> tokenStore, std::shared_ptr<HttpClient> httpClient)
        : _tokenStore(std::move(tokenStore)),
          _httpClient(httpClient ? std::move(httpClient) : std::make_shared<HttpClient>()) {}

    // The bearer from the token store and the refresh of refreshSession().
    SessionPolicy usualPolicy(std::function<bool(const std::string&)> isAuthPath) {
        return sessionPolicy(_tokenStore, this, std::move(isAuthPath));
    }

    // Sets up the HTTP client (see SessionPipeline::install); called once, by the
    // constructor of the app's client.
    void installPipeline(std::string baseUrl, SessionPolicy policy) {
        _pipeline.emplace(SessionPipeline::install(_httpClient, std::move(baseUrl), std::move(policy)));
    }

private:
    std::shared_ptr<Store> _tokenStore;
    std::shared_ptr<HttpClient> _httpClient;
    std::optional<InstalledPipeline> _pipeline;
};

}  // namespace platform::http
