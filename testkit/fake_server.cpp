#include "testkit/fake_server.h"
#include "testkit/request_gate.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <httplib.h>

#ifdef __linux__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace testkit {

namespace {

// Gates of tests, by server.
std::mutex gatesMutex;
// Call with gatesMutex held. Keys are server addresses, so ~FakeServer() erases its entry; a later
// server at the same address would otherwise inherit the gate.
std::map<const FakeServer*, std::function<void(const RecordedRequest&)>>& gates() {
    static std::map<const FakeServer*, std::function<void(const RecordedRequest&)>> all;
    return all;
}

std::function<void(const RecordedRequest&)> gateFor(const FakeServer* server) {
    std::lock_guard lock(gatesMutex);
    const auto it = gates().find(server);
    return it == gates().end() ? std::function<void(const RecordedRequest&)>() : it->second;
}

// Sizes are compared first because std::equal reads b for as long as a is. The casts matter too:
// std::tolower is undefined for a negative char.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// httplib offers no way to hang up from a handler; find this connection's socket by
// its two ports and shut it down, so the client sees the connection close unanswered.
void hangUp(const httplib::Request& in, int serverPort) {
#ifdef __linux__
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        int fd = -1;
        try {
            fd = std::stoi(it->path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t length = sizeof local;
        // Ports come in network byte order, hence ntohs. With the server on 40000 and a client on
        // 51000, the accepted socket has local 40000 and peer 51000. A client end in this same
        // process has them swapped and is skipped here; the listening socket passes but has no
        // peer, so getpeername rejects it.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != serverPort) {
            continue;
        }
        // getsockname wrote the address size into length, so it is set anew. The match is shut
        // down, not closed: httplib still owns the descriptor.
        length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            ntohs(peer.sin_port) != in.remote_port) {
            continue;
        }
        ::shutdown(fd, SHUT_RDWR);
    }
#else
    (void)in;
    (void)serverPort;
#endif
}

}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::param(const std::string& name) const {
    for (const auto& [key, value] : params) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// The pointer leads into parts, so it lasts only as long as this record and its parts stay
// unchanged; null when no part has the name.
const RecordedPart* RecordedRequest::part(const std::string& name) const {
    for (const auto& p : parts) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

nlohmann::json RecordedRequest::json() const { return nlohmann::json::parse(body); }

Reply Reply::json(int status, const nlohmann::json& body) {
    Reply reply;
    reply.status = status;
    reply.body = body.dump();
    return reply;
}

Reply Reply::text(int status, std::string body, std::string contentType) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

Reply Reply::redirect(int status, std::string location) {
    Reply reply = text(status, "");
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

Reply Reply::drop() {
    Reply reply;
    reply.mode = Mode::Drop;
    return reply;
}

Reply Reply::hang() {
    Reply reply;
    reply.mode = Mode::Hang;
    return reply;
}

// Appends, so a name given twice is sent twice. Called on a temporary Reply, the returned
// reference dies with the full expression: copy the result, don't bind it.
Reply& Reply::withHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

Reply& Reply::after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

namespace {

// httplib's worker pool, counting the connections that wait for a worker.
class CountingQueue final : public httplib::TaskQueue {
public:
    explicit CountingQueue(std::shared_ptr<std::atomic<int>> busy)
        : _pool(CPPHTTPLIB_THREAD_POOL_COUNT), _busy(std::move(busy)) {}
    void enqueue(std::function<void()> fn) override {
        // Counted before the job is queued, since a worker may take it at once and count it down.
        // The job holds its own share of the counter.
        ++*_busy;
        _pool.enqueue([fn = std::move(fn), busy = _busy] {
            --*busy;
            fn();
        });
    }
    // Runs the jobs still queued and joins the workers, so a handler that never returns would
    // block the stop.
    void shutdown() override { _pool.shutdown(); }

private:
    httplib::ThreadPool _pool;
    std::shared_ptr<std::atomic<int>> _busy;
};

}  // namespace

FakeServer::FakeServer(int port) : _server(std::make_unique<httplib::Server>()) {
    _server->new_task_queue = [busy = _busy] { return new CountingQueue(busy); };
    // One request per connection: nothing lingers in keep-alive when the server stops.
    _server->set_keep_alive_max_count(1);
    // httplib's default adds SO_REUSEPORT, which lets a second process bind a port that is
    // already served; SO_REUSEADDR alone only allows a restart over closing connections.
    _server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    });
    const httplib::Server::Handler handler = [this](const httplib::Request& in, httplib::Response& out) {
        serve(in, out);
    };
    // httplib sends HEAD here as well; the record keeps the method "HEAD", so a "GET" route
    // doesn't match it but "*" does.
    _server->Get(".*", handler);
    _server->Post(".*", handler);
    _server->Put(".*", handler);
    _server->Patch(".*", handler);
    _server->Delete(".*", handler);
    _server->Options(".*", handler);

    // Both bind failures throw before the thread starts, so no joinable thread is left behind in a
    // half-built object.
    if (port != 0) {
        if (!_server->bind_to_port("127.0.0.1", port)) throw PortInUse(port);
        _port = port;
    } else {
        _port = _server->bind_to_any_port("127.0.0.1");
        if (_port <= 0) throw std::runtime_error("FakeServer could not bind to 127.0.0.1");
    }
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // stop() only works once the accept loop runs.
    while (!_server->is_running()) std::this_thread::yield();
}

FakeServer::~FakeServer() {
    // A request already inside its gate runs a copy, so that gate must return by itself before
    // stop() can finish.
    setRequestGate(*this, {});
    stop();
}

// A second call, as from the destructor, is harmless. Don't call it from a handler: it would wait
// for the worker running it.
void FakeServer::stop() {
    {
        // Set under the lock so that a waiter in pause() can't test the flag, miss the notify and
        // then sleep on.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _stopped.notify_all();
    _server->stop();
    if (_thread.joinable()) _thread.join();
}

std::string FakeServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

void FakeServer::on(std::string method, std::string pathPattern, Reply reply) {
    on(std::move(method), std::move(pathPattern), [reply](const RecordedRequest&) { return reply; });
}

void FakeServer::on(std::string method, std::string pathPattern, Handler handler) {
    std::lock_guard lock(_mutex);
    // The pattern is compiled here and throws std::regex_error if malformed. It must match the
    // whole path: "/feed" doesn't cover "/feed/1".
    _routes.push_back({std::move(method), std::regex(pathPattern), std::move(handler)});
}

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

std::vector<RecordedRequest> FakeServer::requests(const std::string& method, const std::string& path) const {
    std::lock_guard lock(_mutex);
    std::vector<RecordedRequest> matching;
    for (const auto& request : _requests) {
        if (request.method == method && request.path == path) matching.push_back(request);
    }
    return matching;
}

std::size_t FakeServer::requestCount() const {
    std::lock_guard lock(_mutex);
    return _requests.size();
}

void FakeServer::clearRequests() {
    std::lock_guard lock(_mutex);
    _requests.clear();
}

void FakeServer::setRecording(bool recording) {
    std::lock_guard lock(_mutex);
    _recording = recording;
}

void FakeServer::setObserver(Observer observer) {
    std::lock_guard lock(_mutex);
    _observer = std::move(observer);
}

// Sleeps until the time is up or the server stops; without a time, until it stops. Call it without
// _mutex, which it takes itself and gives up while asleep.
void FakeServer::pause(std::optional<std::chrono::milliseconds> wait) {
    std::unique_lock lock(_mutex);
    if (wait) {
        _stopped.wait_for(lock, *wait, [this] { return _stopping; });
    } else {
        _stopped.wait(lock, [this] { return _stopping; });
    }
}

void setRequestGate(FakeServer& server, std::function<void(const RecordedRequest&)> gate) {
    std::lock_guard lock(gatesMutex);
    if (gate) {
        gates()[&server] = std::move(gate);
    } else {
        gates().erase(&server);
    }
}

void FakeServer::serve(const httplib::Request& in, httplib::Response& out) {
    // Busy until the handler has acted; a delayed or hanging answer does not count.
    struct Acting {
        std::shared_ptr<std::atomic<int>> busy;
        explicit Acting(std::shared_ptr<std::atomic<int>> b) : busy(std::move(b)) { ++*busy; }
        ~Acting() { done(); }
        void done() {
            // The reset makes a second call harmless: serve() calls done() after the handler and
            // the destructor calls it again, or alone if something throws.
            if (busy) --*busy;
            busy.reset();
        }
    } acting(_busy);
    RecordedRequest record;
    record.method = in.method;
    record.path = in.path;
    // in.path is decoded, in.target is not: for "/item/a%2Fb?x=1" path is "/item/a/b", rawPath
    // "/item/a%2Fb" and query "x=1".
    const auto question = in.target.find('?');
    record.rawPath = in.target.substr(0, question);
    if (question != std::string::npos) record.query = in.target.substr(question + 1);
    for (const auto& [key, value] : in.params) record.params.emplace_back(key, value);
    for (const auto& [key, value] : in.headers) record.headers.emplace_back(key, value);
    record.body = in.body;
    for (const auto& [name, file] : in.files) {
        record.parts.push_back({file.name, file.filename, file.content_type, file.content});
    }

    // Runs before recording, so a request held at the gate is not yet in requests(), though it
    // counts as busy.
    if (const auto gate = gateFor(this)) gate(record);

    Handler handler;
    Observer observer;
    {
        std::lock_guard lock(_mutex);
        if (_recording) _requests.push_back(record);
        // Handler and observer are copied out so they run unlocked; a handler may then call on()
        // or requests() on this server.
        observer = _observer;
        for (auto route = _routes.rbegin(); route != _routes.rend(); ++route) {
            if ((route->method == "*" || route->method == record.method) &&
                std::regex_match(record.path, route->path)) {
                handler = route->handler;
                break;
            }
        }
    }

    // Taken after the gate, so the observer's time covers the handler, not the wait at the gate or
    // the reply's delay.
    const auto started = std::chrono::steady_clock::now();
    const Reply reply = handler ? handler(record) : Reply::json(404, {{"message", "no route"}});
    acting.done();
    if (observer) {
        observer(record, reply.mode == Reply::Mode::Answer ? reply.status : 0,
                 std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started));
    }
    if (reply.delay.count() > 0) pause(reply.delay);
    switch (reply.mode) {
    case Reply::Mode::Hang:
        // Returning alone would make httplib send an answer, so the socket is shut down first,
        // here once the server stops.
        pause(std::nullopt);
        hangUp(in, _port);
        return;
    case Reply::Mode::Drop:
        hangUp(in, _port);
        return;
    case Reply::Mode::Drip:
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers) out.set_header(name, value);
        // Runs after serve() has returned, hence the reply by value. Each call sends one byte: a
        // body of "ab" takes two calls and the third ends it, or goes on with spaces if endless.
        out.set_chunked_content_provider(
            reply.contentType, [this, reply, next = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                const char byte = next < reply.body.size() ? reply.body[next] : ' ';
                if (next >= reply.body.size() && !reply.endless) {
                    sink.done();
                    return true;
                }
                if (!sink.write(&byte, 1)) return false;
                ++next;
                _streamed += 1;
                pause(reply.dripEvery);
                std::lock_guard lock(_mutex);
                return !_stopping;
            });
        return;
    case Reply::Mode::Stream: {
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers) out.set_header(name, value);
        const auto chunk = std::make_shared<std::string>(64 * 1024, reply.streamFill);
        const auto total = reply.streamBytes;
        auto provide = [this, chunk, total, sent = std::uint64_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            {
                std::lock_guard lock(_mutex);
                if (_stopping) return false;
            }
            if (total && sent >= *total) {
                sink.done();
                return true;
            }
            // With a total of 100000 the writes are 65536 and 34464 bytes, and the next call ends
            // the stream; without a total it goes on until a write fails or the server stops.
            const std::uint64_t n =
                total ? std::min<std::uint64_t>(chunk->size(), *total - sent) : chunk->size();
            if (!sink.write(chunk->data(), static_cast<std::size_t>(n))) return false;
            sent += n;
            _streamed += n;
            return true;
        };
        if (reply.announceLength && total) {
            out.set_content_provider(static_cast<std::size_t>(*total), reply.contentType,
                                     [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) mutable {
                                         return provide(offset, sink);
                                     });
        } else {
            out.set_chunked_content_provider(reply.contentType, std::move(provide));
        }
        return;
    }
    case Reply::Mode::Answer:
        break;
    }
    out.status = reply.status;
    for (const auto& [name, value] : reply.headers) out.set_header(name, value);
    // httplib compresses plain "application/json" with brotli at its slowest setting for a
    // client that takes it, seconds for a large page on a busy machine; with its charset
    // the body goes as it is.
    const std::string type =
        reply.contentType == "application/json" ? "application/json; charset=utf-8" : reply.contentType;
    if (!reply.stallAfterBytes) {
        out.set_content(reply.body, type);
        return;
    }
    // The full length is announced but only this part sent: of 10 bytes with a stall at 4, the
    // client gets 4 and waits for 6 until the server stops. A stall at or past the end sends the
    // whole body, as substr clamps.
    const std::string sent = reply.body.substr(0, *reply.stallAfterBytes);
    out.set_content_provider(reply.body.size(), type,
                             [this, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset < sent.size()) return sink.write(sent.data() + offset, sent.size() - offset);
                                 pause(std::nullopt);
                                 return false;
                             });
}

}  // namespace testkit
