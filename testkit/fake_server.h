#pragma once
// An HTTP server on 127.0.0.1 for tests and the local servers: scripted routes, every
// request recorded. It listens on a free port (or the one it is given) from construction
// to destruction, on its own threads; handlers run on those threads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testkit {

struct RecordedPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;     // decoded
    std::string rawPath;  // as it came on the wire, percent-encoding kept
    std::string query;    // raw text after "?"
    std::vector<std::pair<std::string, std::string>> params;  // decoded query parameters
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                // empty for multipart forms: see parts
    std::vector<RecordedPart> parts; // multipart/form-data, as the server parsed it

    std::optional<std::string> header(const std::string& name) const;  // any case
    std::optional<std::string> param(const std::string& name) const;
    const RecordedPart* part(const std::string& name) const;
    nlohmann::json json() const;  // the body parsed; throws when it is not JSON
};

struct Reply {
    enum class Mode {
        Answer,
        Drop,  // close the connection without answering (Linux only)
        Hang,  // never answer (until the server stops)
        // Sends `body` one byte every `dripEvery`, then (when `endless`) keeps dripping
        // spaces until the client gives up or the server stops.
        Drip,
        // Sends `streamBytes` bytes of `streamFill` (without end when none) in chunks, with a
        // Content-Length when `announceLength`; the bytes sent are counted (streamedBytes()).
        Stream,
    };

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};  // wait this long before answering
    // Sends the headers and only this many bytes of the body, then waits until the
    // server stops (a transfer that stalls half-way).
    std::optional<std::size_t> stallAfterBytes;
    Mode mode = Mode::Answer;
    std::chrono::milliseconds dripEvery{0};
    bool endless = false;
    std::optional<std::uint64_t> streamBytes;
    char streamFill = ' ';
    bool announceLength = false;

    static Reply json(int status, const nlohmann::json& body);
    static Reply text(int status, std::string body, std::string contentType = "text/plain");
    static Reply redirect(int status, std::string location);
    static Reply drop();
    static Reply hang();
    Reply& withHeader(std::string name, std::string value);
    Reply& after(std::chrono::milliseconds wait);
};

// The port asked for is taken by another socket.
class PortInUse : public std::runtime_error {
public:
    explicit PortInUse(int port)
        : std::runtime_error("port " + std::to_string(port) + " on 127.0.0.1 is already in use"), _port(port) {}
    int port() const { return _port; }

private:
    int _port;
};

class FakeServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;
    // Told of every request once its reply is known, before it is sent: the status (0 for
    // a dropped or hung request) and how long the handler took.
    using Observer = std::function<void(const RecordedRequest&, int status, std::chrono::microseconds took)>;

    // Port 0 takes a free port; any other port is taken exactly, or PortInUse is thrown.
    explicit FakeServer(int port = 0);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // "http://127.0.0.1:PORT", without a trailing slash.
    std::string baseUrl() const;
    int port() const { return _port; }

    // `method` is "GET", "POST", … or "*"; `pathPattern` is a regular expression that
    // must match the whole decoded path. The route added last wins. Unmatched requests
    // get 404 {"message": "no route"}.
    void on(std::string method, std::string pathPattern, Reply reply);
    void on(std::string method, std::string pathPattern, Handler handler);

    // Answers no more requests, once the one in hand is answered. A fake whose handlers
    // read its own members calls this first in its destructor, before those members go.
    void stop();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const;
    std::size_t requestCount() const;
    void clearRequests();
    // A long-running server keeps no record of its requests.
    void setRecording(bool recording);
    void setObserver(Observer observer);
    // Body bytes the Drip and Stream replies got onto the wire so far.
    std::uint64_t streamedBytes() const { return _streamed.load(); }
    // No request is being acted on and no connection waits for a worker: what reached the
    // server has been acted on (a client that gave up on a request may not have seen it
    // end). A connection a client opened and left unused does not count.
    bool idle() const { return _busy->load() == 0; }

private:
    struct Route {
        std::string method;
        std::regex path;
        Handler handler;
    };

    void serve(const httplib::Request& in, httplib::Response& out);
    // Waits up to `wait` (forever when nullopt), returning early when the server stops.
    void pause(std::optional<std::chrono::milliseconds> wait);

    std::unique_ptr<httplib::Server> _server;
    int _port = 0;
    std::thread _thread;

    mutable std::mutex _mutex;
    std::condition_variable _stopped;
    bool _stopping = false;
    bool _recording = true;
    Observer _observer;
    std::vector<Route> _routes;
    std::vector<RecordedRequest> _requests;
    std::atomic<std::uint64_t> _streamed{0};
    std::shared_ptr<std::atomic<int>> _busy = std::make_shared<std::atomic<int>>(0);
};

}  // namespace testkit
