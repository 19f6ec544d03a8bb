#pragma once
// The real transport over QNetworkAccessManager. Lives on the thread that uses it.

#include <chrono>
#include <memory>
#include <optional>

#include "platform/http/transport.h"

class QNetworkAccessManager;

namespace platform::http {

// Whether `request`, sent to `from`, may follow a redirect to `to`: within its origin
// always (but never from https to http); to another origin only under
// RedirectPolicy::NotLessSafe, for a GET or HEAD without a body.
bool redirectAllowed(const Request& request, const QUrl& from, const QUrl& to);

class NetworkTransport : public Transport, public std::enable_shared_from_this<NetworkTransport> {
public:
    static constexpr int maxRedirects = 5;

    // qt: Qt's network access (pooled connections, compression, downloads to a file).
    // counted: a connection of our own per request that counts every byte of the answer
    // (see counted_wire.h), for answers that must stay bounded whatever the server does.
    enum class Wire { qt, counted };

    explicit NetworkTransport(Wire wire = Wire::qt);
    ~NetworkTransport() override;

    // Follows redirects itself (at most maxRedirects) as `redirectAllowed` says, and
    // drops "Authorization" when a redirect leads to another origin. The deadline bounds
    // every hop together; the answer-size bound each hop's body.
    QCoro::Task<Response> send(Request request, SendOptions options) override;

private:
    QCoro::Task<Response> exchange(Request request, SendOptions options,
                                   std::optional<std::chrono::steady_clock::time_point> deadline);

    Wire _wire;
    std::unique_ptr<QNetworkAccessManager> _manager;
};

}  // namespace platform::http
