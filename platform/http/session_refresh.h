#pragma once
// The built-in token refresh of the apps' REST clients: read the stored session, post
// its refresh token to "/auth/refresh" on a plain client, and either adopt the answer or
// act on a refusal. How an answer is read and what counts as a refusal is each app's.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/http/http_client.h"

namespace platform::http {

// The refresh exchange, made on a client without interceptors that shares the app
// client's base URL, time-outs and transport and sends only "Accept: application/json".
class RefreshCall {
public:
    struct Outcome {
        std::optional<Response> answer;
        std::optional<HttpError> failure;
    };

    // Takes what it needs from `http` now: the refresh must not touch it after its
    // first wait.
    explicit RefreshCall(const HttpClient& http);

    QCoro::Task<Outcome> post(std::string refreshToken) const;

private:
    BaseOptions _options;
    std::shared_ptr<Transport> _transport;
};

// The answer's JSON, read from the body when the client did not parse it.
std::optional<Json> bodyJson(const Response& answer);

template <typename Session>
struct RefreshRules {
    // For a failed exchange: the callback of a refusal (the store is cleared, then it
    // runs), or none when the session stays as it was.
    std::function<std::optional<std::function<void()>>(const HttpError&)> refusal;
    // The new session from the stored one and the answer; none or a throw ends the
    // refresh with the store unchanged.
    std::function<std::optional<Session>(const Session& stored, const Response& answer)> adopt;
};

// Nothing stored: none, with no request. An adopted session is written to `tokens`.
template <typename Session, typename Store>
QCoro::Task<std::optional<Session>> refreshStoredSession(RefreshCall call, std::shared_ptr<Store> tokens,
                                                         RefreshRules<Session> rules) {
    const std::optional<Session> stored = co_await tokens->read();
    if (!stored) co_return std::nullopt;

    RefreshCall::Outcome outcome = co_await call.post(stored->refreshToken);
    if (outcome.failure) {
        if (auto refused = rules.refusal(*outcome.failure)) {
            co_await tokens->clear();
            if (*refused) (*refused)();
        }
        co_return std::nullopt;
    }
    std::optional<Session> session = rules.adopt(*stored, *outcome.answer);
    if (session) co_await tokens->write(*session);
    co_return session;
}

// 401 or 422 from "/auth/refresh": the server refused the refresh token.
bool refusesRefreshToken(const HttpError& failure);

// The refusal rule of a 401 or 422, which runs `callback` after clearing the store.
inline auto refusedTokenRuns(std::function<void()> callback) {
    return [callback = std::move(callback)](const HttpError& failure) -> std::optional<std::function<void()>> {
        if (!refusesRefreshToken(failure)) return std::nullopt;
        return callback;
    };
}

}  // namespace platform::http
