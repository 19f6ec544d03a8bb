/*
 * Sends one HTTP request over a socket of its own and waits, as a coroutine, for the answer or the
 * first thing that stops it. Socket signals, timers and the cancel token each record their outcome
 * and call finish, which lets only the first one count and resumes the coroutine from the event
 * loop. The code after the wait turns that outcome into a Response or a thrown HttpError. The
 * calling thread therefore needs a running Qt event loop.
 */
#include "platform/http/counted_wire.h"

#include <coroutine>
#include <memory>

#include <QtCore/QTimer>
#include <QtNetwork/QSslSocket>

#include "platform/http/answer_parser.h"
#include "platform/http/http_error.h"

namespace platform::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint64 kReadBufferBytes = 256 * 1024;

// A QObject should not be destroyed while one of its signals is still being delivered, so deletion
// waits for the event loop.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};

// Resumed from the event loop, never from inside a socket's or a timer's own signal.
struct Completion {
    // Lets an await that starts after the completion go on without suspending.
    bool done = false;
    std::coroutine_handle<> waiter;
};

// Awaited by reference: the coroutine's promise may copy what it awaits.
struct AwaitCompletion {
    // A copied awaiter still stores its waiter in the one Completion that finish looks at.
    Completion& completion;
    bool await_ready() const noexcept { return completion.done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { completion.waiter = h; }
    void await_resume() const noexcept {}
};

// A line break would end the header early and turn the rest into a line of its own.
bool unsafeHeaderText(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Names a request's own headers may not supply: the values must fit how the body is sent and what
// the parser can read, and a second copy could contradict them.
bool setByWire(const std::string& name) {
    for (const char* own : {"Host", "Content-Length", "Content-Type", "Connection", "Accept-Encoding",
                            "Transfer-Encoding"}) {
        if (Headers::sameName(name, own)) return true;
    }
    return false;
}

}  // namespace

// The request and options are taken by value, so they live in the coroutine's frame while it is
// suspended.
QCoro::Task<Response> sendCounted(Request request, SendOptions options, std::optional<Clock::time_point> deadline) {
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        throw HttpError::transport(ErrorKind::Cancelled, request);
    }
    const QUrl url = request.url();
    const bool https = url.scheme() == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || (!https && url.scheme() != QLatin1String("http"))) {
        throw HttpError::transport(ErrorKind::Other, request, "invalid URL");
    }
    if (deadline && Clock::now() >= *deadline) throw HttpError::transport(ErrorKind::Deadline, request);

    const EncodedBody body = encodeBody(request);
    // Kept percent-encoded, because a raw space would split the request line.
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    // A URL without a path still needs a target in the request line.
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toUtf8();
    std::string wire = request.method + " " + target.toStdString() + " HTTP/1.1\r\nHost: " +
                       url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toStdString() + "\r\n";
    for (const auto& [name, value] : request.headers) {
        if (setByWire(name)) continue;
        if (unsafeHeaderText(name) || unsafeHeaderText(value)) {
            throw HttpError::transport(ErrorKind::Other, request, "a header holds a line break");
        }
        wire += name + ": " + value + "\r\n";
    }
    if (body.contentType) wire += "Content-Type: " + *body.contentType + "\r\n";
    // An empty POST, PUT or PATCH states a length of 0, so the server does not wait for a body; a
    // GET without one sends no length.
    if (!body.bytes.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        wire += "Content-Length: " + std::to_string(body.bytes.size()) + "\r\n";
    }
    // The parser does not decompress, so plain bytes are asked for. The socket is not reused, and
    // the close may also mark the end of the body.
    wire += "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
    wire += body.bytes;

    std::unique_ptr<QSslSocket, DeleteLater> socket(new QSslSocket);
    // Bounded, so the kernel holds the server back while we are behind.
    socket->setReadBufferSize(kReadBufferBytes);
    // An answer to HEAD may announce a length although no body follows.
    AnswerParser parser(options.maxAnswerBytes, request.method == "HEAD");

    // Every connection below dies with `context`, before this frame's locals do.
    auto context = std::make_unique<QObject>();
    bool finished = false;
    bool cancelled = false;
    bool connectTimedOut = false;
    bool receiveTimedOut = false;
    bool deadlinePassed = false;
    std::optional<QAbstractSocket::SocketError> socketError;
    Completion completion;
    // Signals that arrive between this call and the resumption find `finished` set and change
    // nothing.
    const auto finish = [&] {
        if (finished) return;
        finished = true;
        QTimer::singleShot(0, [&completion] {
            completion.done = true;
            if (completion.waiter) completion.waiter.resume();
        });
    };
    // The flag passed in shows after the wait which limit ran out. The timer is returned
    // unstarted, and `context` owns it.
    const auto timer = [&](std::chrono::milliseconds interval, bool& flag) {
        auto* t = new QTimer(context.get());
        t->setSingleShot(true);
        t->setInterval(std::max(std::chrono::milliseconds(0), interval));
        QObject::connect(t, &QTimer::timeout, context.get(), [&finished, &flag, &finish] {
            if (finished) return;
            flag = true;
            finish();
        });
        return t;
    };
    QTimer* connectTimer = timer(options.connectTimeout, connectTimedOut);
    QTimer* receiveTimer = timer(options.receiveTimeout, receiveTimedOut);
    if (deadline) {
        // Rounded up so that it does not fire early: 1.2 ms left becomes 2 ms. It runs from before
        // the connection until the end, unlike the other two.
        timer(std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()), deadlinePassed)->start();
    }
    std::optional<std::uint64_t> cancelSubscription;
    if (request.cancelToken) {
        cancelSubscription = request.cancelToken->subscribe([&finished, &cancelled, &finish] {
            if (finished) return;
            cancelled = true;
            finish();
        });
    }

    // Runs once the connection is usable. Here the connect limit ends and the wait for the answer
    // begins.
    const auto sendRequest = [&] {
        connectTimer->stop();
        if (options.receiveTimeout.count() > 0) receiveTimer->start();
        socket->write(wire.data(), static_cast<qint64>(wire.size()));
    };
    // For https this waits for the encrypted signal, so the connect limit covers the TLS handshake
    // too.
    QObject::connect(socket.get(), https ? &QSslSocket::encrypted : &QAbstractSocket::connected, context.get(),
                     sendRequest);
    QObject::connect(socket.get(), &QIODevice::readyRead, context.get(), [&] {
        if (finished) return;
        // Restarted with each arrival: the limit is on silence, not on the whole transfer. A
        // timeout of 0 sets none.
        if (options.receiveTimeout.count() > 0) receiveTimer->start();
        while (socket->bytesAvailable() > 0) {
            const QByteArray chunk = socket->read(kReadBufferBytes);
            const auto state = parser.feed(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
            // An answer past the bound is also done, so reading stops there.
            if (state == AnswerParser::State::done || state == AnswerParser::State::failed) {
                finish();
                return;
            }
        }
    });
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, context.get(), [&] {
        if (finished) return;
        parser.close();
        finish();
    });
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, context.get(),
                     [&](QAbstractSocket::SocketError error) {
                         if (finished) return;
                         // A close by the server is a normal end after "Connection: close"; the
                         // parser decides whether the answer was complete.
                         if (error == QAbstractSocket::RemoteHostClosedError) {
                             // What is still buffered belongs to the answer.
                             const QByteArray rest = socket->readAll();
                             parser.feed(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())));
                             parser.close();
                         } else {
                             socketError = error;
                         }
                         finish();
                     });

    if (options.connectTimeout.count() > 0) connectTimer->start();
    const quint16 port = static_cast<quint16>(url.port(https ? 443 : 80));
    if (https) {
        socket->connectToHostEncrypted(url.host(), port);
    } else {
        socket->connectToHost(url.host(), port);
    }

    co_await AwaitCompletion{completion};

    // The callback refers to locals of this frame and must be gone before they are.
    if (cancelSubscription) request.cancelToken->unsubscribe(*cancelSubscription);
    // Taken before abort, which may change it.
    const QString errorText = socket->errorString();
    // Goes before abort, so that signals from the abort reach none of the lambdas above.
    context.reset();
    socket->abort();

    // At most one of the flags and socketError is set, as each is guarded by `finished`; the order
    // of the tests below does not change the result.
    if (parser.state() == AnswerParser::State::done && !socketError) {
        Response response;
        response.status = parser.status();
        response.headers = parser.headers();
        response.oversized = parser.oversized();
        response.body = std::move(parser.body());
        // Moved only on this path; the throws below still need the request.
        response.request = std::move(request);
        co_return response;
    }
    if (cancelled) throw HttpError::transport(ErrorKind::Cancelled, request);
    if (deadlinePassed) throw HttpError::transport(ErrorKind::Deadline, request);
    if (connectTimedOut) throw HttpError::transport(ErrorKind::ConnectTimeout, request);
    if (receiveTimedOut) throw HttpError::transport(ErrorKind::ReceiveTimeout, request);
    if (socketError == QAbstractSocket::ConnectionRefusedError) {
        throw HttpError::transport(ErrorKind::ConnectionRefused, request);
    }
    if (socketError == QAbstractSocket::SslHandshakeFailedError) {
        throw HttpError::transport(ErrorKind::Tls, request, errorText.toStdString());
    }
    if (socketError) throw HttpError::transport(ErrorKind::Other, request, errorText.toStdString());
    // Nothing else stopped the exchange, so the parser failed and its reason is passed on.
    throw HttpError::transport(ErrorKind::Other, request, parser.error());
}

}  // namespace platform::http
