#include "notes/data/remote/api_client.h"

#include <array>
#include <string_view>

#include "platform/http/queued_interceptor.h"
#include "platform/json/json_reader.h"

namespace notes {

namespace {

#ifndef ZAVRIK_NOTES_URL
#error "the server origins must be defined by the build"
#endif

// The build's origin with "/api/v1", whatever trailing slashes the setting has.
std::string builtInApiBase() {
    std::string origin = ZAVRIK_NOTES_URL;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin + "/api/v1";
}

}  // namespace

using platform::http::Body;
using platform::http::HttpClient;
using platform::http::HttpError;
using platform::http::Request;
using platform::http::RequestOutcome;
using platform::http::Response;

std::string ApiClient::defaultBaseUrl() { return builtInApiBase(); }

bool ApiClient::_isAuthPath(const std::string& path) {
    const std::string_view bare = std::string_view(path).substr(0, path.find('?'));
    static constexpr std::array<std::string_view, 4> kSessionEndpoints{"/auth/login", "/auth/register",
                                                                       "/auth/refresh", "/auth/logout"};
    for (const auto endpoint : kSessionEndpoints)
        if (bare.ends_with(endpoint)) return true;
    return false;
}

// Request and error steps, each kind taken one at a time in arrival order. A replay sent
// from an error step does not queue behind that step (see QueuedInterceptor), so a
// replay that fails again or times out ends the call instead of hanging it.
class ApiClient::Pipeline : public platform::http::QueuedInterceptor {
public:
    explicit Pipeline(ApiClient* owner) : _owner(owner) {}

    void detach() { _owner = nullptr; }

    QCoro::Task<RequestOutcome> onRequest(Request request) override {
        if (!_owner || _isAuthPath(request.path)) co_return request;
        auto tokens = _owner->_tokenStore;
        const auto session = co_await tokens->read();
        if (session) request.headers.set("Authorization", "Bearer " + session->accessToken);
        co_return request;
    }

    QCoro::Task<std::optional<Response>> onError(HttpError error) override {
        if (!_owner) co_return std::nullopt;
        const Request& failed = error.request();
        if (!error.response() || error.status() != 401 || _isAuthPath(failed.path) ||
            failed.extraIsTrue(kRetriedFlag))
            co_return std::nullopt;

        std::weak_ptr<HttpClient> http = _owner->_httpClient;
        // Each 401 that waited its turn refreshes again, with the tokens the previous
        // refresh stored; one refresh is not shared between requests.
        std::optional<StoredSession> fresh = co_await _owner->refreshSession();
        if (!fresh) co_return std::nullopt;
        auto client = http.lock();
        if (!client) co_return std::nullopt;

        Request replay = failed;  // keeps the mark that lets its own steps run at once
        replay.extra[kRetriedFlag] = true;
        replay.headers.set("Authorization", "Bearer " + fresh->accessToken);
        // A failing replay throws; its failure passes on in place of the first one.
        co_return co_await client->fetch(std::move(replay));
    }

private:
    ApiClient* _owner;
};

ApiClient::ApiClient(Callback onSessionExpired, std::shared_ptr<TokenStore> tokenStore,
                     std::optional<std::string> baseUrl, std::shared_ptr<HttpClient> httpClient)
    : _onSessionExpired(std::move(onSessionExpired)),
      _tokenStore(std::move(tokenStore)),
      _httpClient(httpClient ? std::move(httpClient) : std::make_shared<HttpClient>()),
      _pipeline(std::make_shared<Pipeline>(this)) {
    auto& options = _httpClient->options();
    options.baseUrl = baseUrl ? std::move(*baseUrl) : defaultBaseUrl();
    options.connectTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(20);
    options.headers.set("Accept", "application/json");
    options.headers.set("Content-Type", "application/json");
    _httpClient->addInterceptor(_pipeline);
}

ApiClient::~ApiClient() { _pipeline->detach(); }

QCoro::Task<std::optional<StoredSession>> ApiClient::refreshSession() {
    // Everything the refresh needs is copied first: it must not touch the client after
    // its first wait.
    auto tokens = _tokenStore;
    auto onSessionExpired = _onSessionExpired;
    platform::http::BaseOptions plain;
    plain.baseUrl = _httpClient->options().baseUrl;
    plain.connectTimeout = _httpClient->options().connectTimeout;
    plain.receiveTimeout = _httpClient->options().receiveTimeout;
    plain.headers.set("Accept", "application/json");
    auto transport = _httpClient->transport();

    const auto stored = co_await tokens->read();
    if (!stored) co_return std::nullopt;

    HttpClient refresher(plain, transport);
    Json payload = Json::object();
    payload["refresh_token"] = stored->refreshToken;
    Body body = std::move(payload);
    std::optional<Response> reply;
    std::optional<HttpError> failure;
    try {
        reply = co_await refresher.post("/auth/refresh", std::move(body));
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure) {
        if (failure->status() == 401 || failure->status() == 422) {
            co_await tokens->clear();
            if (onSessionExpired) onSessionExpired();
        }
        co_return std::nullopt;
    }

    // An answer without both tokens ends the refresh; the stored session stays.
    const auto answer = reply->json ? *reply->json : platform::json::readOrdered(reply->body);
    if (!answer.is_object()) co_return std::nullopt;
    const auto access = answer.find("access_token");
    const auto refresh = answer.find("refresh_token");
    if (access == answer.end() || !access->is_string() || refresh == answer.end() || !refresh->is_string())
        co_return std::nullopt;
    const StoredSession session = stored->copyWith(access->get<std::string>(), refresh->get<std::string>());
    co_await tokens->write(session);
    co_return session;
}

}  // namespace notes
