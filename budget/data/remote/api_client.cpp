#include "budget/data/remote/api_client.h"

#include "platform/http/queued_interceptor.h"
#include "platform/json/json_reader.h"

namespace budget {

namespace {

#ifndef ZAVRIK_BUDGET_URL
#error "the server origins must be defined by the build"
#endif

// The build's origin with "/api/v1", whatever trailing slashes the setting has.
std::string builtInApiBase() {
    std::string origin = ZAVRIK_BUDGET_URL;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    return origin + "/api/v1";
}

}  // namespace

using platform::http::Body;
using platform::http::HttpClient;
using platform::http::HttpError;
using platform::http::Json;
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
        auto tokens = _owner->_tokenStore;
        const auto session = co_await tokens->read();
        if (session) request.headers.set("Authorization", "Bearer " + session->accessToken);
        co_return request;
    }

    QCoro::Task<std::optional<Response>> onError(HttpError error) override {
        if (!_owner) co_return std::nullopt;
        const Request& failed = error.request();
        if (error.status() != 401 || isAuthPath(failed.path) || failed.extraIsTrue(kRetriedFlag))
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

ApiClient::ApiClient(std::shared_ptr<TokenStore> tokenStore, Callback onDeadSession, std::string baseUrl,
                     std::shared_ptr<HttpClient> httpClient)
    : _tokenStore(std::move(tokenStore)),
      _onDeadSession(std::move(onDeadSession)),
      _httpClient(httpClient ? std::move(httpClient) : std::make_shared<HttpClient>()),
      _pipeline(std::make_shared<Pipeline>(this)) {
    auto& options = _httpClient->options();
    options.baseUrl = std::move(baseUrl);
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
    auto onDeadSession = _onDeadSession;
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
        const auto status = failure->status();
        if (status == 401 || status == 422) {
            co_await tokens->clear();
            if (onDeadSession) onDeadSession();
        }
        co_return std::nullopt;
    }

    std::optional<Json> answer = reply->json;
    if (!answer) {
        auto parsed = platform::json::readOrdered(reply->body);
        if (!parsed.is_discarded()) answer = std::move(parsed);
    }
    if (!answer || !answer->is_object()) throw RefreshFormatError("refresh answer is not a JSON object");
    const auto access = answer->find("access_token");
    const auto refresh = answer->find("refresh_token");
    if (access == answer->end() || !access->is_string() || refresh == answer->end() || !refresh->is_string())
        throw RefreshFormatError("refresh answer without both tokens");
    const StoredSession session = stored->copyWith(access->get<std::string>(), refresh->get<std::string>());
    co_await tokens->write(session);
    co_return session;
}

}  // namespace budget
