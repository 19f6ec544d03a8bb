#pragma once
// A fake update site on 127.0.0.1: the manifest "/updates/latest.json" and installer
// files, scriptable per test. The updater only accepts https addresses, so the site is
// addressed as "https://127.0.0.1:PORT" and `transport()` carries those requests to the
// plain-HTTP server underneath.

#include <memory>
#include <string>

#include <QtCore/QUrl>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "platform/http/network_transport.h"
#include "platform/http/transport.h"
#include "testkit/fake_server.h"

namespace testkit {

class FakeUpdateSite {
public:
    static constexpr const char* manifestPath = "/updates/latest.json";

    // Port 0 takes a free port (see FakeServer).
    explicit FakeUpdateSite(int port = 0);

    // "https://127.0.0.1:PORT", the address the updater is given.
    std::string siteUrl() const;
    std::string host() const { return "127.0.0.1"; }
    int port() const { return _server.port(); }
    FakeServer& server() { return _server; }

    // Serves `bytes` at `path` (e.g. "/files/setup.exe"); answers the https URL of it.
    std::string putFile(const std::string& path, std::string bytes);
    // Answers the manifest requests with this document.
    void setManifest(const nlohmann::json& manifest);
    // Answers the manifest requests with any scripted reply (errors, bad bodies, hangs).
    void setManifestReply(Reply reply);
    // Publishes `bytes` as the installer of `version` and offers it in the manifest with
    // its own size and digest; answers the manifest, for tests that alter it.
    nlohmann::json offer(const std::string& version, const std::string& bytes, int rollout = 100);

    // The installer's URL path for `version`.
    static std::string installerPath(const std::string& version);
    // Lower-case hexadecimal SHA-256 (an implementation of its own, not the updater's).
    static std::string sha256(const std::string& bytes);

    std::size_t manifestRequests() const;
    std::size_t fileRequests(const std::string& path) const;

    // Sends this site's https URLs as plain HTTP; every other URL goes out unchanged.
    std::shared_ptr<platform::http::Transport> transport() const;

private:
    FakeServer _server;
};

namespace detail {
class SiteTransport final : public platform::http::Transport {
public:
    SiteTransport(std::string host, int port)
        : _host(std::move(host)), _port(port), _inner(std::make_shared<platform::http::NetworkTransport>()) {}

    QCoro::Task<platform::http::Response> send(platform::http::Request request,
                                               platform::http::SendOptions options) override {
        QUrl url = request.url();
        if (url.scheme() == QLatin1String("https") && url.host() == QString::fromStdString(_host) &&
            url.port(443) == _port) {
            url.setScheme(QStringLiteral("http"));
            request.path = url.toString(QUrl::FullyEncoded).toStdString();
            request.baseUrl.reset();
            request.query.clear();
        }
        co_return co_await _inner->send(std::move(request), options);
    }

private:
    std::string _host;
    int _port;
    std::shared_ptr<platform::http::NetworkTransport> _inner;
};
}  // namespace detail

inline std::shared_ptr<platform::http::Transport> FakeUpdateSite::transport() const {
    return std::make_shared<detail::SiteTransport>(host(), port());
}

}  // namespace testkit
