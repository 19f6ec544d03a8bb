#pragma once
// The real transport over QNetworkAccessManager. Lives on the thread that uses it.

#include <memory>

#include "platform/http/transport.h"

class QNetworkAccessManager;

namespace platform::http {

class NetworkTransport : public Transport, public std::enable_shared_from_this<NetworkTransport> {
public:
    static constexpr int maxRedirects = 5;

    NetworkTransport();
    ~NetworkTransport() override;

    // Follows redirects itself (at most maxRedirects) and drops "Authorization" when
    // a redirect leads to another origin.
    QCoro::Task<Response> send(Request request, SendOptions options) override;

private:
    QCoro::Task<Response> exchange(Request request, SendOptions options);

    std::unique_ptr<QNetworkAccessManager> _manager;
};

}  // namespace platform::http
