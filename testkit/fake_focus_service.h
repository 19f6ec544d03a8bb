#pragma once
// A stand-in for the local blocking service on the Unix-socket pipe: reads one request line
// per connection, records it and answers as scripted. Each connection is served on its own
// thread, so a silent answer does not hold up the next call.

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace testkit {

class FakeFocusService {
public:
    struct Reply {
        enum class Kind { Answer, Silent, Close };
        Kind kind = Kind::Answer;
        // Written as one line with the request's "id" put first; none writes only `raw`.
        std::optional<nlohmann::ordered_json> envelope;
        // Bytes written after the envelope line (or alone): trailing bytes, non-JSON text.
        std::string raw;
        // The bytes go out in this many separate writes.
        std::size_t parts = 1;

        // {"ok": true, "data": data}
        static Reply ok(nlohmann::json data);
        // {"ok": true} without "data".
        static Reply okWithoutData();
        // {"ok": false, "error": {"code": code, "message": message}}
        static Reply refuse(nlohmann::json code, nlohmann::json message);
        // Any envelope, for odd shapes such as {"ok": false} alone.
        static Reply envelopeOnly(nlohmann::ordered_json envelope);
        // Exactly these bytes.
        static Reply rawBytes(std::string bytes);
        // Keeps the connection open and never writes.
        static Reply silent();
        // Closes the connection after reading the request, without a word.
        static Reply closeEarly();

        Reply inParts(std::size_t count) &&;
        Reply followedBy(std::string bytes) &&;
    };

    struct Options {
        // Takes no connection: the listen queue is kept full, like a pipe with no free instance.
        bool busy = false;
    };

    explicit FakeFocusService(std::string socketPath);
    FakeFocusService(std::string socketPath, Options options);
    ~FakeFocusService();
    FakeFocusService(const FakeFocusService&) = delete;
    FakeFocusService& operator=(const FakeFocusService&) = delete;

    // Every request for `method` gets `reply`. Methods without one go to the handler, or
    // without a handler are refused with "UNKNOWN_METHOD".
    void on(const std::string& method, Reply reply);
    // Answers the methods that have no reply of their own, given the method and the
    // request's "params". Runs on the connection's thread.
    using Handler = std::function<Reply(const std::string& method, const nlohmann::json& params)>;
    void setHandler(Handler handler);
    // A long-running service keeps no record of its requests.
    void setRecording(bool recording);

    // Each request line decoded (a line that is not JSON is kept as a JSON text), in order.
    std::vector<nlohmann::json> requests() const;
    // Each request line exactly as it arrived, without its line feed.
    std::vector<std::string> rawRequests() const;
    // Connections taken, and connections whose handling is over.
    int accepted() const { return _accepted.load(); }
    int finished() const { return _finished.load(); }

    const std::string& socketPath() const { return _socketPath; }

private:
    void acceptLoop();
    void serve(int fd);
    Reply replyFor(const std::string& method, const nlohmann::json& params) const;

    std::string _socketPath;
    int _listenFd = -1;
    int _fillerFd = -1;
    int _wake[2] = {-1, -1};
    std::atomic<bool> _stopping{false};
    std::atomic<int> _accepted{0};
    std::atomic<int> _finished{0};
    mutable std::mutex _mutex;
    std::map<std::string, Reply> _replies;
    Handler _handler;
    bool _recording = true;
    std::vector<std::string> _rawRequests;
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Connection> _connections;
    std::thread _acceptor;
};

}  // namespace testkit
