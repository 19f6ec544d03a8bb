/*
 * Makes the refresh exchange on a client of its own, built from settings copied out of the app's
 * client, and sorts what comes back. An HttpError becomes part of the outcome, so the caller can
 * choose between a refusal and keeping the session; other exceptions pass through.
 */
#include "platform/http/session_refresh.h"

#include "platform/json/json_reader.h"

namespace platform::http {

RefreshCall::RefreshCall(const HttpClient& http) : _transport(http.transport()) {
    _options.baseUrl = http.options().baseUrl;
    _options.connectTimeout = http.options().connectTimeout;
    _options.receiveTimeout = http.options().receiveTimeout;
    _options.headers.set("Accept", "application/json");
}

QCoro::Task<RefreshCall::Outcome> RefreshCall::post(std::string refreshToken) const {
    HttpClient refresher(_options, _transport);
    Json payload = Json::object();
    payload["refresh_token"] = std::move(refreshToken);
    Outcome outcome;
    try {
        outcome.answer = co_await refresher.post("/auth/refresh", Body(std::move(payload)));
    } catch (const HttpError& error) {
        outcome.failure = error;
    }
    co_return outcome;
}

std::optional<Json> bodyJson(const Response& answer) {
    if (answer.json) return answer.json;
    auto parsed = json::readOrdered(answer.body);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

bool refusesRefreshToken(const HttpError& failure) {
    const auto status = failure.status();
    // Without a response nobody refused the token, so a time-out does not count.
    return failure.response() && (status == 401 || status == 422);
}

}  // namespace platform::http
