#include "hub/src/apps/app_clients.h"

#include <utility>

namespace hub {

namespace {

using platform::http::HttpClient;
using platform::http::HttpError;
using platform::http::Json;
using platform::http::Request;
using platform::http::Response;

platform::http::BaseOptions focusOptions(const HubConfig& config) {
    platform::http::BaseOptions options;
    options.baseUrl = config.focusApiBase();
    options.connectTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(20);
    options.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    return options;
}

// The answer's JSON, also when it came without a JSON content type.
std::optional<Json> bodyJson(const Response& answer) {
    if (answer.json) return answer.json;
    Json parsed = Json::parse(answer.body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

FocusApiException failure(const HttpError& error) {
    const auto status = error.status();
    if (const auto& answer = error.response()) {
        if (const auto body = bodyJson(*answer); body && body->is_object()) {
            const auto message = body->find("message");
            if (message != body->end() && message->is_string()) return {status, message->get<std::string>()};
        }
    }
    if (!status) return {std::nullopt, "Can't reach Zavrik Focus."};
    return {status, "Zavrik Focus answered " + std::to_string(*status) + "."};
}

QCoro::Task<Response> sendOnce(std::shared_ptr<HttpClient> http, Request request, std::string token,
                               std::string deviceUlid) {
    request.headers.set("Authorization", "Bearer " + token);
    request.headers.set("X-Device-Ulid", std::move(deviceUlid));
    co_return co_await http->fetch(std::move(request));
}

// Everything it needs is passed by value: a FocusApi that goes meanwhile does not matter.
QCoro::Task<Json> run(QPointer<SessionManager> session, std::shared_ptr<HttpClient> http, std::string deviceUlid,
                      Request request) {
    try {
        if (!session) throw SignInRequired(HubApp::focus);
        auto tokenTask = session->accessToken(HubApp::focus);
        const std::string token = co_await std::move(tokenTask);

        std::optional<Response> answer;
        bool unauthorized = false;
        try {
            auto first = sendOnce(http, request, token, deviceUlid);
            answer = co_await std::move(first);
        } catch (const HttpError& error) {
            if (error.status() != 401) throw;
            unauthorized = true;
        }
        if (unauthorized) {
            if (!session) throw SignInRequired(HubApp::focus);
            std::optional<std::string> failedAccess = token;
            auto refreshTask = session->refresh(HubApp::focus, std::move(failedAccess));
            const TokenSet fresh = co_await std::move(refreshTask);
            auto replay = sendOnce(http, request, fresh.access, deviceUlid);
            answer = co_await std::move(replay);
        }

        if (answer) {
            if (auto body = bodyJson(*answer); body && body->is_object()) co_return std::move(*body);
        }
        co_return Json::object();
    } catch (const HttpError& error) {
        if (error.status() == 401 && session) session->markNeedsSignIn(HubApp::focus);
        throw failure(error);
    } catch (const HubUnavailable& error) {
        throw FocusApiException(std::nullopt, error.what());
    }
}

}  // namespace

FocusApi::FocusApi(SessionManager& session, const HubConfig& config, std::string deviceUlid)
    : _session(&session), _http(std::make_shared<HttpClient>(focusOptions(config))), _deviceUlid(std::move(deviceUlid)) {}

QCoro::Task<Json> FocusApi::request(std::string method, std::string path, std::optional<Json> body,
                                    platform::http::QueryParams query) {
    Request request(std::move(method), std::move(path));
    request.query = std::move(query);
    if (body) request.body = std::move(*body);
    return run(_session, _http, _deviceUlid, std::move(request));
}

}  // namespace hub
