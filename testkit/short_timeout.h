#pragma once
// A short receive time-out for the one request a test means to hang. Every other request
// keeps its client's time-out of seconds, so an answer that comes late on a busy machine
// is still an answer and never reads as "no connection".

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "platform/http/http_client.h"
#include "platform/http/transport.h"

namespace testkit {

using RequestFilter = std::function<bool(const platform::http::Request&)>;

class ShortTimeoutTransport final : public platform::http::Transport {
public:
    ShortTimeoutTransport(std::shared_ptr<platform::http::Transport> inner, RequestFilter hangs,
                          std::chrono::milliseconds timeout)
        : _inner(std::move(inner)), _hangs(std::move(hangs)), _timeout(timeout) {}

    QCoro::Task<platform::http::Response> send(platform::http::Request request,
                                               platform::http::SendOptions options) override {
        if (_hangs(request)) options.receiveTimeout = _timeout;
        return _inner->send(std::move(request), options);
    }

private:
    std::shared_ptr<platform::http::Transport> _inner;
    RequestFilter _hangs;
    std::chrono::milliseconds _timeout;
};

// Requests of `client` that `hangs` picks get `timeout` as their receive time-out. Clients
// made later over the same transport (an app client's refresh) are covered too.
inline void shortTimeoutFor(platform::http::HttpClient& client, RequestFilter hangs,
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(200)) {
    client.setTransport(std::make_shared<ShortTimeoutTransport>(client.transport(), std::move(hangs), timeout));
}

// Picks requests by method and the end of their URL's path ("/auth/refresh").
inline RequestFilter requestTo(std::string method, std::string pathEnd) {
    return [method = std::move(method), pathEnd = std::move(pathEnd)](const platform::http::Request& request) {
        const std::string path = request.url().path().toStdString();
        return request.method == method && path.size() >= pathEnd.size() &&
               path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0;
    };
}

}  // namespace testkit
