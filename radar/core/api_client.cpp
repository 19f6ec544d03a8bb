#include "radar/core/api_client.h"

#include "platform/http/queued_interceptor.h"

namespace radar {

namespace {

#ifndef ZAVRIK_RADAR_URL
#error "the server origins must be defined by the build"
#endif

// The build's origin with "/api/v1", whatever trailing slashes the setting has.
std::string builtInApiBase() {
    std::string origin = ZAVRIK_RADAR_URL;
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

bool isAuthPath(const std::string& path) { return path.find("/auth/") != std::string::npos; }

// Request and error steps, each kind taken one at a time in arrival order. A replay sent
// from an error step does not queue behind that step (see QueuedInterceptor), so a
// replay that fails again or times out ends the call instead of hanging it.
class ApiClient::Pipeline : public platform::http::QueuedInterceptor {
public:
    explicit Pipeline(ApiClient* owner) : _owner(owner) {}

    void detach() { _owner = nullptr; }

    QCoro::Task<RequestOutcome> onRequest(Request request) override {
        if (!_owner || isAuthPath(request.path)) co_return request;
        auto tokens = _owner->_tokens;
        const auto session = co_await tokens->read();
        if (session) request.headers.set("Authorization", "Bearer " + session->accessToken);
        co_return request;
    }

    QCoro::Task<std::optional<Response>> onError(HttpError error) override {
        if (!_owner) co_return std::nullopt;
        const Request& failed = error.request();
        const bool authPath = isAuthPath(failed.path);
        if (!authPath && isNoAccessAnswer(error)) {
            if (_owner->_onNoAccess) _owner->_onNoAccess();
            co_return std::nullopt;
        }
        if (error.status() != 401 || authPath || failed.extraIsTrue(kRetriedFlag)) co_return std::nullopt;

        std::weak_ptr<HttpClient> http = _owner->_http;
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

ApiClient::ApiClient(std::shared_ptr<TokenStore> tokens, std::shared_ptr<HttpClient> http,
                     std::optional<std::string> baseUrl, Callback onSessionExpired, Callback onNoAccess)
    : _http(http ? std::move(http) : std::make_shared<HttpClient>()),
      _tokens(std::move(tokens)),
      _onSessionExpired(std::move(onSessionExpired)),
      _onNoAccess(std::move(onNoAccess)),
      _pipeline(std::make_shared<Pipeline>(this)) {
    auto& options = _http->options();
    options.baseUrl = baseUrl ? std::move(*baseUrl) : defaultBaseUrl();
    options.connectTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(20);
    options.headers.set("Accept", "application/json");
    options.headers.set("Content-Type", "application/json");
    _http->addInterceptor(_pipeline);
}

ApiClient::~ApiClient() { _pipeline->detach(); }

QCoro::Task<std::optional<StoredSession>> ApiClient::refreshSession() {
    // Everything the refresh needs is copied first: it must not touch the client after
    // its first wait.
    auto tokens = _tokens;
    auto onSessionExpired = _onSessionExpired;
    auto onNoAccess = _onNoAccess;
    platform::http::BaseOptions plain;
    plain.baseUrl = _http->options().baseUrl;
    plain.connectTimeout = _http->options().connectTimeout;
    plain.receiveTimeout = _http->options().receiveTimeout;
    plain.headers.set("Accept", "application/json");
    auto transport = _http->transport();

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
        if (isNoAccessAnswer(*failure)) {
            co_await tokens->clear();
            if (onNoAccess) onNoAccess();
        } else if (failure->status() == 401 || failure->status() == 422) {
            co_await tokens->clear();
            if (onSessionExpired) onSessionExpired();
        }
        co_return std::nullopt;
    }

    const auto json = answerJson(*reply);
    const Json& access = json ? json_read::member(*json, "access_token") : Json();
    if (!access.is_string()) throw FormatError("refresh answer without an access token");
    const Json& refresh = json_read::member(*json, "refresh_token");
    const Json& user = json_read::member(*json, "user");
    const StoredSession session = stored->copyWith(
        access.get<std::string>(), refresh.is_string() ? refresh.get<std::string>() : stored->refreshToken,
        user.is_object() ? std::optional(AuthUser::fromJson(user)) : std::nullopt);
    co_await tokens->write(session);
    co_return session;
}

}  // namespace radar
