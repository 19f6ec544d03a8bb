#include "platform/http/network_transport.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>

#include "platform/http/counted_wire.h"
#include "platform/http/http_error.h"

namespace platform::http {

namespace {

constexpr qint64 kReadBufferBytes = 256 * 1024;

struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

using Clock = std::chrono::steady_clock;

bool carriesBody(const Request& request) {
    return !std::holds_alternative<std::monostate>(request.body) || request.method == "POST" ||
           request.method == "PUT" || request.method == "PATCH";
}

// Qt's error codes below 200 are network and proxy failures: no usable answer arrived.
bool isTransportError(QNetworkReply::NetworkError error) {
    return (error != QNetworkReply::NoError && static_cast<int>(error) < 200) ||
           error == QNetworkReply::ProtocolFailure;
}

// Qt's texts may quote the full URL; keep the query out of messages.
std::string safeDetail(const QNetworkReply& reply, const QUrl& url) {
    QString text = reply.errorString();
    text.replace(url.toString(), url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    return text.toStdString();
}

}  // namespace

NetworkTransport::NetworkTransport(Wire wire) : _wire(wire), _manager(std::make_unique<QNetworkAccessManager>()) {
    _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NetworkTransport::~NetworkTransport() {
    // A reply can still be inside its own abort (a cancelled call whose caller dropped this
    // transport on the spot); the manager would delete it under that call. Its replies go
    // with it once the current event is over. Not while the application closes: no event
    // runs any more, and its clean-up may be holding the event queue's lock.
    if (!QCoreApplication::closingDown() &&
        !_manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty()) {
        _manager.release()->deleteLater();
    }
}

bool redirectAllowed(const Request& request, const QUrl& from, const QUrl& to) {
    const bool toHttps = to.scheme() == QLatin1String("https");
    if (!toHttps && to.scheme() != QLatin1String("http")) return false;
    if (to.host().isEmpty()) return false;
    // Never from a secure channel to a plain one, whatever the policy.
    if (from.scheme() == QLatin1String("https") && !toHttps) return false;
    if (sameOrigin(from, to)) return true;
    // Another origin: never with a body (a login or a token would travel with it), and
    // only when the request allows it at all.
    return request.redirects == RedirectPolicy::NotLessSafe && !carriesBody(request) &&
           (request.method == "GET" || request.method == "HEAD");
}

QCoro::Task<Response> NetworkTransport::send(Request request, SendOptions options) {
    // Keeps the manager alive while replies are in flight, when owned by a shared_ptr.
    auto self = weak_from_this().lock();
    // One deadline for the whole exchange, every redirect included.
    std::optional<Clock::time_point> deadline;
    if (options.deadline.count() > 0) deadline = Clock::now() + options.deadline;
    Request current = request;
    for (int hop = 0;; ++hop) {
        Response answer = co_await exchange(current, options, deadline);
        const auto location = answer.headers.get("Location");
        if (!isRedirect(answer.status) || !location || hop >= maxRedirects) {
            answer.request = std::move(request);
            co_return answer;
        }
        const QUrl from = current.url();
        const QUrl to = from.resolved(QUrl(QString::fromStdString(*location)));
        // A redirect that may not be followed is the answer itself.
        if (!redirectAllowed(current, from, to)) {
            answer.request = std::move(request);
            co_return answer;
        }
        Request next = current;
        next.path = to.toString(QUrl::FullyEncoded).toStdString();
        next.baseUrl.reset();
        next.query.clear();
        const bool becomesGet = answer.status == 303 ||
                                ((answer.status == 301 || answer.status == 302) && current.method == "POST");
        if (becomesGet && current.method != "HEAD") {
            next.method = "GET";
            next.body = std::monostate{};
            next.headers.remove("Content-Type");
        }
        // Credentials stay with the origin they were meant for.
        if (!sameOrigin(from, to)) next.headers.remove("Authorization");
        current = std::move(next);
    }
}

QCoro::Task<Response> NetworkTransport::exchange(Request request, SendOptions options,
                                                 std::optional<Clock::time_point> deadline) {
    if (_wire == Wire::counted && !request.downloadTo) {
        co_return co_await sendCounted(std::move(request), options, deadline);
    }
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        throw HttpError::transport(ErrorKind::Cancelled, request);
    }
    const QUrl url = request.url();
    if (!url.isValid() || url.host().isEmpty()) {
        throw HttpError::transport(ErrorKind::Other, request, "invalid URL");
    }
    if (deadline && Clock::now() >= *deadline) throw HttpError::transport(ErrorKind::Deadline, request);

    QNetworkRequest wire(url);
    wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Bearer tokens only: no cookie jar behind the caller's back.
    wire.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The receive time-out is Qt's transfer time-out: the longest pause between bytes.
    wire.setTransferTimeout(options.receiveTimeout.count() > 0 ? static_cast<int>(options.receiveTimeout.count())
                                                               : 0);
    EncodedBody body = encodeBody(request);
    for (const auto& [name, value] : request.headers) {
        if (Headers::sameName(name, "Content-Type")) continue;
        wire.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    if (body.contentType) wire.setRawHeader("Content-Type", QByteArray::fromStdString(*body.contentType));

    const QByteArray verb = QByteArray::fromStdString(request.method);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        carriesBody(request) ? _manager->sendCustomRequest(wire, verb, QByteArray::fromStdString(body.bytes))
                             : _manager->sendCustomRequest(wire, verb, static_cast<QIODevice*>(nullptr)));

    // Without a bound Qt's network thread reads as fast as the server sends, far ahead of
    // the queued abort below; a bounded buffer makes it wait for us.
    reply->setReadBufferSize(kReadBufferBytes);

    // Every connection below dies with `context`, before this frame's locals do.
    auto context = std::make_unique<QObject>();
    bool cancelled = false;
    bool connectTimedOut = false;
    bool deadlinePassed = false;
    bool writeFailed = false;
    bool oversized = false;
    // Aborts are queued so the reply never finishes inside a timer or cancel callback.
    auto abortLater = [reply = reply.get()] {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };

    // Connect time-out: our own timer from now until the request has gone out.
    auto* connectTimer = new QTimer(context.get());
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, context.get(), [&connectTimedOut, abortLater] {
        connectTimedOut = true;
        abortLater();
    });
    const auto connected = [connectTimer] { connectTimer->stop(); };
    QObject::connect(reply.get(), &QNetworkReply::requestSent, context.get(), connected);
    QObject::connect(reply.get(), &QNetworkReply::encrypted, context.get(), connected);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, context.get(), connected);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, context.get(), connected);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, context.get(),
                     [connectTimer](qint64 sent, qint64) {
                         if (sent > 0) connectTimer->stop();
                     });
    if (options.connectTimeout.count() > 0) connectTimer->start(options.connectTimeout);

    // The whole exchange: a server that drips bytes never trips the receive time-out.
    if (deadline) {
        auto* deadlineTimer = new QTimer(context.get());
        deadlineTimer->setSingleShot(true);
        QObject::connect(deadlineTimer, &QTimer::timeout, context.get(), [&deadlinePassed, abortLater] {
            deadlinePassed = true;
            abortLater();
        });
        deadlineTimer->start(std::max(std::chrono::milliseconds(0),
                                      std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now())));
    }

    std::optional<std::uint64_t> cancelSubscription;
    if (request.cancelToken) {
        cancelSubscription = request.cancelToken->subscribe([&cancelled, abortLater] {
            cancelled = true;
            abortLater();
        });
    }

    const std::uint64_t limit = options.maxAnswerBytes;
    const auto passesLimit = [limit](std::uint64_t size) { return limit > 0 && size > limit; };
    // A successful download goes to disk as it arrives; anything else is gathered in
    // memory, straight into the answer's body: a large answer is never held twice. Either
    // stops as soon as it passes the bound.
    QFile file;
    std::string gathered;

    // An announced length past the bound is refused before a byte of the body is read. One
    // within it is room taken at once, so the body does not grow by copies.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, context.get(), [&, abortLater] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (oversized || !length.isValid() || length.toLongLong() <= 0) return;
        const auto announced = static_cast<std::uint64_t>(length.toLongLong());
        if (passesLimit(announced)) {
            oversized = true;
            abortLater();
        } else if (limit > 0 && !request.downloadTo) {
            gathered.reserve(static_cast<std::size_t>(announced));
        }
    });
    std::uint64_t received = 0;
    bool streaming = false;
    bool decided = false;
    const auto take = [&](const QByteArray& chunk) {
        if (oversized || writeFailed) return;
        received += static_cast<std::uint64_t>(chunk.size());
        if (passesLimit(received)) {
            oversized = true;
            std::string().swap(gathered);
            return;
        }
        if (streaming) {
            if (file.write(chunk) != chunk.size()) writeFailed = true;
        } else {
            gathered.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        }
    };
    if (request.downloadTo) file.setFileName(QString::fromStdString(*request.downloadTo));
    QObject::connect(reply.get(), &QNetworkReply::readyRead, context.get(), [&, abortLater] {
        if (request.downloadTo && !decided) {
            decided = true;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 200 && status < 300) {
                streaming = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                if (!streaming) writeFailed = true;
            }
        }
        const bool before = oversized || writeFailed;
        take(reply->readAll());
        if (!before && (oversized || writeFailed)) abortLater();
    });

    co_await reply.get();

    connectTimer->stop();
    if (cancelSubscription) request.cancelToken->unsubscribe(*cancelSubscription);
    context.reset();

    const auto error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.toInt();
    const bool answered = statusAttribute.isValid() && !isTransportError(error) && !writeFailed;
    if (request.downloadTo && answered && !decided && status >= 200 && status < 300) {
        // An empty body sends no readyRead; the file still has to exist.
        streaming = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        writeFailed = !streaming;
    }
    // Qt reports a body it cannot unpack (a broken stream, or one that unpacks far past its
    // packed size) as a content error beside a status that is none; what it kept is cut short.
    if (answered && error != QNetworkReply::NoError && status < 400) oversized = true;
    if (answered && !writeFailed) take(reply->readAll());
    if (streaming && !writeFailed && !file.flush()) writeFailed = true;
    if (file.isOpen()) file.close();
    if (streaming && (!answered || writeFailed || oversized)) file.remove();

    // Refused for its size: an answer (its status and headers) without a body.
    if (oversized && statusAttribute.isValid() && !cancelled && !writeFailed) {
        Response response;
        response.status = status;
        for (const auto& [name, value] : reply->rawHeaderPairs()) {
            response.headers.add(name.toStdString(), value.toStdString());
        }
        response.oversized = true;
        response.request = std::move(request);
        co_return response;
    }

    if (!answered || writeFailed) {
        if (cancelled && error == QNetworkReply::OperationCanceledError) {
            throw HttpError::transport(ErrorKind::Cancelled, request);
        }
        if (connectTimedOut && error == QNetworkReply::OperationCanceledError) {
            throw HttpError::transport(ErrorKind::ConnectTimeout, request);
        }
        if (deadlinePassed && error == QNetworkReply::OperationCanceledError) {
            throw HttpError::transport(ErrorKind::Deadline, request);
        }
        if (writeFailed) throw HttpError::transport(ErrorKind::Other, request, "cannot write the download file");
        switch (error) {
        case QNetworkReply::OperationCanceledError:  // only the transfer time-out aborts unasked
            throw HttpError::transport(ErrorKind::ReceiveTimeout, request);
        case QNetworkReply::TimeoutError:
            throw HttpError::transport(statusAttribute.isValid() ? ErrorKind::ReceiveTimeout : ErrorKind::ConnectTimeout,
                                       request);
        case QNetworkReply::ConnectionRefusedError:
            throw HttpError::transport(ErrorKind::ConnectionRefused, request);
        case QNetworkReply::SslHandshakeFailedError:
            throw HttpError::transport(ErrorKind::Tls, request, safeDetail(*reply, url));
        default:
            throw HttpError::transport(ErrorKind::Other, request, safeDetail(*reply, url));
        }
    }

    Response response;
    response.status = status;
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        response.headers.add(name.toStdString(), value.toStdString());
    }
    if (!streaming) response.body = std::move(gathered);
    response.request = std::move(request);
    co_return response;
}

}  // namespace platform::http
