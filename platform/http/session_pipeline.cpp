#include "platform/http/session_pipeline.h"

namespace platform::http {

std::shared_ptr<SessionPipeline> SessionPipeline::install(const std::shared_ptr<HttpClient>& http,
                                                          std::string baseUrl, SessionPolicy policy) {
    auto& options = http->options();
    options.baseUrl = std::move(baseUrl);
    options.connectTimeout = policy.connectTimeout;
    options.receiveTimeout = policy.receiveTimeout;
    options.headers.set("Accept", "application/json");
    options.headers.set("Content-Type", "application/json");
    auto pipeline = std::make_shared<SessionPipeline>(std::move(policy), http);
    http->addInterceptor(pipeline);
    return pipeline;
}

SessionPipeline::SessionPipeline(SessionPolicy policy, std::weak_ptr<HttpClient> http)
    : _policy(std::move(policy)), _http(std::move(http)) {}

// Request and error steps each run one at a time in arrival order. A replay sent from an
// error step does not queue behind that step (see QueuedInterceptor), so a replay that
// fails again or times out ends the call instead of hanging it.
QCoro::Task<RequestOutcome> SessionPipeline::onRequest(Request request) {
    if (!_attached || _policy.isAuthPath(request.path)) co_return request;
    const auto token = co_await _policy.accessToken();
    if (token) request.headers.set("Authorization", "Bearer " + *token);
    co_return request;
}

QCoro::Task<std::optional<Response>> SessionPipeline::onError(HttpError error) {
    if (!_attached) co_return std::nullopt;
    const Request& failed = error.request();
    if (_policy.isAuthPath(failed.path)) co_return std::nullopt;
    if (_policy.passesOnAtOnce && _policy.passesOnAtOnce(error)) co_return std::nullopt;
    if (!error.response() || error.status() != 401 || failed.extraIsTrue(kRetriedFlag)) co_return std::nullopt;

    std::weak_ptr<HttpClient> http = _http;
    // Each 401 that waited its turn refreshes again, with the tokens the previous refresh
    // stored; one refresh is not shared between requests.
    std::optional<std::string> fresh;
    try {
        fresh = co_await _policy.refresh();
    } catch (const RefreshUnreachable& unreachable) {
        throw HttpError::transport(ErrorKind::Other, failed, unreachable.what());
    }
    if (!fresh) co_return std::nullopt;
    auto client = http.lock();
    if (!client) co_return std::nullopt;

    Request replay = failed;  // keeps the mark that lets its own steps run at once
    replay.extra[kRetriedFlag] = true;
    replay.headers.set("Authorization", "Bearer " + *fresh);
    // A failing replay throws; its failure passes on in place of the first one.
    co_return co_await client->fetch(std::move(replay));
}

}  // namespace platform::http
