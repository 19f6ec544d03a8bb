/*
 * Answers JSON requests on a Unix socket, one line and one reply per connection, with replies a
 * test sets in advance. An acceptor thread starts a thread for each connection; serve reads up to
 * the line feed, records the line, asks replyFor for the reply and sends, withholds or drops it as
 * the reply's kind says. The threads wait in waitReadable, which also watches the _wake pipe, so a
 * single byte written by the destructor ends their waits. The mutex guards the replies, the
 * handler, the recorded lines and the connection list.
 */
#include "testkit/fake_focus_service.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testkit {

namespace {

// Long enough that each part reaches the client as a read of its own.
constexpr auto kPartPause = std::chrono::milliseconds(10);

// The path must leave room for its terminating zero, which is copied too: on Linux sun_path has
// 108 bytes, so 107 characters fit. A longer path throws instead of being cut to a different name.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Waits until `fd` is readable or the service stops; false when stopping.
bool waitReadable(int fd, int wake) {
    // Waits without a time limit. The byte in the wake pipe is not read by anyone, so it stays
    // there for the other threads to see.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        // Tested before `fd`, so stopping wins over pending input. A hang-up on `fd` counts as
        // readable, and the caller's next recv then reports the end.
        if (fds[1].revents != 0) return false;
        return true;
    }
}

void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // A send may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
        // client into an error return; without it SIGPIPE would end the whole test program.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the client has gone
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

FakeFocusService::Reply FakeFocusService::Reply::ok(nlohmann::json data) {
    Reply reply;
    // The ordered type keeps "ok" ahead of "data" on the wire.
    reply.envelope = nlohmann::ordered_json{{"ok", true}, {"data", std::move(data)}};
    return reply;
}

// Leaves the "data" key out altogether, unlike ok(nullptr), which sends it as null.
FakeFocusService::Reply FakeFocusService::Reply::okWithoutData() {
    Reply reply;
    reply.envelope = nlohmann::ordered_json{{"ok", true}};
    return reply;
}

// Both values are JSON rather than text, so a test can also send a number or null in their place.
FakeFocusService::Reply FakeFocusService::Reply::refuse(nlohmann::json code, nlohmann::json message) {
    Reply reply;
    reply.envelope = nlohmann::ordered_json{
        {"ok", false}, {"error", nlohmann::ordered_json{{"code", std::move(code)}, {"message", std::move(message)}}}};
    return reply;
}

FakeFocusService::Reply FakeFocusService::Reply::envelopeOnly(nlohmann::ordered_json envelope) {
    Reply reply;
    reply.envelope = std::move(envelope);
    return reply;
}

// Without an envelope, serve adds neither an "id" nor a line feed; the bytes go out as given.
FakeFocusService::Reply FakeFocusService::Reply::rawBytes(std::string bytes) {
    Reply reply;
    reply.raw = std::move(bytes);
    return reply;
}

FakeFocusService::Reply FakeFocusService::Reply::silent() {
    Reply reply;
    reply.kind = Kind::Silent;
    return reply;
}

// serve has no branch for this kind, so it reads the request and goes straight to closing the
// socket.
FakeFocusService::Reply FakeFocusService::Reply::closeEarly() {
    Reply reply;
    reply.kind = Kind::Close;
    return reply;
}

FakeFocusService::Reply FakeFocusService::Reply::inParts(std::size_t count) && {
    // serve divides by this count, so 0 becomes 1.
    parts = count == 0 ? 1 : count;
    return std::move(*this);
}

FakeFocusService::Reply FakeFocusService::Reply::followedBy(std::string bytes) && {
    // Sent after the envelope's line feed, so the bytes start a new line; repeated calls add up.
    raw += bytes;
    return std::move(*this);
}

FakeFocusService::FakeFocusService(std::string socketPath) : FakeFocusService(std::move(socketPath), Options{}) {}

FakeFocusService::FakeFocusService(std::string socketPath, Options options) : _socketPath(std::move(socketPath)) {
    if (::pipe2(_wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    const sockaddr_un address = addressOf(_socketPath);
    // The socket file of an earlier run would make bind fail, which is why the path is unlinked
    // first.
    _listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(_socketPath.c_str());
    if (_listenFd < 0 || ::bind(_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind " + _socketPath + ": " + std::strerror(errno));
    if (options.busy) {
        // A backlog of 0 holds one waiting connection; ours fills it, so a client's
        // non-blocking connect fails with EAGAIN.
        if (::listen(_listenFd, 0) != 0) throw std::runtime_error("listen failed");
        // The connect succeeds without an accept, since the kernel queues it. No acceptor thread
        // is started in this mode, so the queue stays full until the destructor.
        _fillerFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(_fillerFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("filler connect failed");
        return;
    }
    if (::listen(_listenFd, 16) != 0) throw std::runtime_error("listen failed");
    // Started last, because the loop uses the listening socket and the wake pipe at once.
    _acceptor = std::thread([this] { acceptLoop(); });
}

FakeFocusService::~FakeFocusService() {
    _stopping = true;
    const char byte = 'x';
    [[maybe_unused]] const auto n = ::write(_wake[1], &byte, 1);
    // The acceptor goes first: once it is over, no connection can be added behind the swap below.
    if (_acceptor.joinable()) _acceptor.join();
    std::vector<Connection> connections;
    {
        const std::lock_guard lock(_mutex);
        connections.swap(_connections);
    }
    // Joined without the mutex, which a connection thread may still need to finish its request. A
    // handler that does not return would hold the destructor here. The descriptors are closed
    // afterwards, when no thread uses them.
    for (auto& connection : connections) connection.thread.join();
    if (_fillerFd >= 0) ::close(_fillerFd);
    if (_listenFd >= 0) ::close(_listenFd);
    ::unlink(_socketPath.c_str());
    ::close(_wake[0]);
    ::close(_wake[1]);
}

void FakeFocusService::on(const std::string& method, Reply reply) {
    const std::lock_guard lock(_mutex);
    _replies[method] = std::move(reply);
}

void FakeFocusService::setHandler(Handler handler) {
    const std::lock_guard lock(_mutex);
    _handler = std::move(handler);
}

void FakeFocusService::setRecording(bool recording) {
    const std::lock_guard lock(_mutex);
    _recording = recording;
}

std::vector<nlohmann::json> FakeFocusService::requests() const {
    std::vector<nlohmann::json> out;
    for (const auto& line : rawRequests()) {
        auto decoded = nlohmann::json::parse(line, nullptr, false);
        // A line that is not JSON is kept as a JSON string of its text, so the list still matches
        // rawRequests entry by entry.
        out.push_back(decoded.is_discarded() ? nlohmann::json(line) : std::move(decoded));
    }
    return out;
}

std::vector<std::string> FakeFocusService::rawRequests() const {
    const std::lock_guard lock(_mutex);
    return _rawRequests;
}

// A reply set with on wins over the handler, and with neither the method is refused. The handler
// is copied and called outside the lock, so it may call on or requests itself; it runs on
// connection threads, possibly several at once, and must not throw, as that would end the program.
FakeFocusService::Reply FakeFocusService::replyFor(const std::string& method, const nlohmann::json& params) const {
    Handler handler;
    {
        const std::lock_guard lock(_mutex);
        const auto found = _replies.find(method);
        if (found != _replies.end()) return found->second;
        handler = _handler;
    }
    if (handler) return handler(method, params);
    return Reply::refuse("UNKNOWN_METHOD", "No such method: " + method);
}

void FakeFocusService::acceptLoop() {
    while (waitReadable(_listenFd, _wake[0])) {
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++_accepted;
        // Threads of connections that are over are joined here, so a long run keeps none.
        std::vector<std::thread> over;
        {
            const std::lock_guard lock(_mutex);
            // Moves finished threads out under the lock and joins them after it. This happens when
            // a new connection arrives; the destructor joins the rest.
            std::erase_if(_connections, [&](Connection& connection) {
                if (!connection.done->load()) return false;
                over.push_back(std::move(connection.thread));
                return true;
            });
            // Shared by the thread and its list entry, because the entry can move within the
            // vector while the thread runs.
            auto done = std::make_shared<std::atomic<bool>>(false);
            _connections.push_back({std::thread([this, fd, done] {
                                        serve(fd);
                                        done->store(true);
                                    }),
                                    done});
        }
        for (auto& thread : over) thread.join();
    }
}

void FakeFocusService::serve(int fd) {
    std::string line;
    bool complete = false;
    char buffer[4096];
    while (!complete && waitReadable(fd, _wake[0])) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const auto* feed = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
        // A request may arrive over several reads, so the pieces are collected. Bytes after the
        // line feed are dropped.
        line.append(buffer, feed ? static_cast<std::size_t>(feed - buffer) : static_cast<std::size_t>(n));
        complete = feed != nullptr;
    }
    // A client that leaves before the line feed is neither recorded nor answered.
    if (complete) {
        {
            const std::lock_guard lock(_mutex);
            // Recorded before the reply goes out, so a client holding its answer can already find
            // the request in the list.
            if (_recording) _rawRequests.push_back(line);
        }
        const auto request = nlohmann::json::parse(line, nullptr, false);
        // Anything but an object is still answered: the method becomes empty text, and the
        // parameters and "id" become null.
        const bool readable = request.is_object();
        const std::string method = readable && request.contains("method") && request["method"].is_string()
                                       ? request["method"].get<std::string>()
                                       : std::string();
        const Reply reply =
            replyFor(method, readable && request.contains("params") ? request["params"] : nlohmann::json());
        if (reply.kind == Reply::Kind::Silent) {
            // Until the client gives up or the service stops.
            while (waitReadable(fd, _wake[0])) {
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
            }
        } else if (reply.kind == Reply::Kind::Answer) {
            std::string bytes;
            if (reply.envelope) {
                nlohmann::ordered_json answer{{"id", readable && request.contains("id") ? request["id"] : nullptr}};
                // Copied after "id", so an envelope with an "id" of its own overrides the
                // request's, which lets a test send a mismatched answer.
                for (const auto& [key, value] : reply.envelope->items()) answer[key] = value;
                bytes = answer.dump() + "\n";
            }
            bytes += reply.raw;
            // Limits the parts to the number of bytes, and to at least 1 so the division below
            // works for an empty answer. The step is rounded up: 10 bytes in 4 parts give a step
            // of 3 and go out as 3, 3, 3 and 1.
            const std::size_t parts = std::min(reply.parts, std::max<std::size_t>(bytes.size(), 1));
            const std::size_t step = (bytes.size() + parts - 1) / parts;
            for (std::size_t offset = 0; offset < bytes.size(); offset += step) {
                if (offset > 0) std::this_thread::sleep_for(kPartPause);
                sendAll(fd, bytes.substr(offset, step));
            }
        }
    }
    ::close(fd);
    // Counted after the close, so a connection in this count has given its descriptor back.
    ++_finished;
}

}  // namespace testkit
