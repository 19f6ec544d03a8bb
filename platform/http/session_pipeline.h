#pragma once
// The queued interceptor an app's REST client puts on its HTTP client: the bearer token
// of the stored session outside auth paths, and after a 401 one refresh and one replay
// marked kRetriedFlag. What differs between apps comes in a SessionPolicy.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/http/http_client.h"
#include "platform/http/queued_interceptor.h"

namespace platform::http {

// Set on a replay's extra values; a replay is never refreshed again. Never sent.
inline constexpr const char* kRetriedFlag = "zavrik.retried";

// Thrown by a refresh that reached no server (or no usable answer): the session was not
// refused, so the request fails as unanswered rather than with its 401.
class RefreshUnreachable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SessionPolicy {
    // Paths that carry no bearer and whose 401 is never refreshed.
    std::function<bool(const std::string& path)> isAuthPath;
    // The access token of the stored session, or none (the request goes without one).
    std::function<QCoro::Task<std::optional<std::string>>()> accessToken;
    // A fresh access token, or none (the 401 passes on). May throw to fail the call;
    // `RefreshUnreachable` fails it as a request that got no answer.
    std::function<QCoro::Task<std::optional<std::string>>()> refresh;
    // Optional: sees each failure outside auth paths first; true passes it on at once,
    // with no refresh.
    std::function<bool(const HttpError&)> passesOnAtOnce;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(20);
};

class SessionPipeline : public QueuedInterceptor {
public:
    // Sets the base URL, the policy's time-outs and the JSON "Accept" and "Content-Type"
    // headers on `http`, and appends the pipeline after the interceptors it already has.
    static std::shared_ptr<SessionPipeline> install(const std::shared_ptr<HttpClient>& http, std::string baseUrl,
                                                    SessionPolicy policy);

    SessionPipeline(SessionPolicy policy, std::weak_ptr<HttpClient> http);

    // From now on every step passes through untouched; the owner of the policy calls it
    // before it goes away, since the client may outlive it.
    void detach() { _attached = false; }

    QCoro::Task<RequestOutcome> onRequest(Request request) override;
    QCoro::Task<std::optional<Response>> onError(HttpError error) override;

private:
    SessionPolicy _policy;
    std::weak_ptr<HttpClient> _http;
    bool _attached = true;
};

// Owns an installed pipeline and detaches it when dropped.
class InstalledPipeline {
public:
    explicit InstalledPipeline(std::shared_ptr<SessionPipeline> pipeline) : _pipeline(std::move(pipeline)) {}
    ~InstalledPipeline() {
        if (_pipeline) _pipeline->detach();
    }
    InstalledPipeline(const InstalledPipeline&) = delete;
    InstalledPipeline& operator=(const InstalledPipeline&) = delete;

private:
    std::shared_ptr<SessionPipeline> _pipeline;
};

// The access token of whatever session `pending` gives.
template <typename Session>
QCoro::Task<std::optional<std::string>> accessTokenOf(QCoro::Task<std::optional<Session>> pending) {
    const std::optional<Session> session = co_await std::move(pending);
    if (!session) co_return std::nullopt;
    co_return session->accessToken;
}

// The access token `store` holds now; the store stays alive for the read.
template <typename Store>
QCoro::Task<std::optional<std::string>> storedAccessToken(std::shared_ptr<Store> store) {
    co_return co_await accessTokenOf(store->read());
}

// The usual policy: the bearer from `tokens` and the refresh of `owner->refreshSession()`,
// looked up on every 401 so a subclass's own refresh is the one used.
template <typename Store, typename Owner>
SessionPolicy sessionPolicy(std::shared_ptr<Store> tokens, Owner* owner,
                            std::function<bool(const std::string&)> isAuthPath) {
    SessionPolicy policy;
    policy.isAuthPath = std::move(isAuthPath);
    policy.accessToken = [tokens = std::move(tokens)] { return storedAccessToken(tokens); };
    policy.refresh = [owner] { return accessTokenOf(owner->refreshSession()); };
    return policy;
}

}  // namespace platform::http
