#pragma once
// A server that answers the way an attacker (or bad luck) would: JSON nested tens of
// thousands of levels deep, endless texts, redirects to another port, bodies that drip a
// byte at a time, huge and endless bodies. Beside it stands a capture server on another
// port: anything that reaches it left the origin it was meant for.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "testkit/fake_server.h"

namespace testkit {

class HostileServer {
public:
    // Deep enough to overflow any stack that recurses once per level.
    static constexpr std::size_t kDeepLevels = 60000;

    // "[[[…0…]]]" with `levels` arrays.
    static std::string deepArray(std::size_t levels = kDeepLevels);
    // {"key":{"key":…{}…}} with `levels` objects.
    static std::string deepObject(const std::string& key, std::size_t levels = kDeepLevels);
    // `count` copies of `c`.
    static std::string longText(std::size_t count, char c = '1') { return std::string(count, c); }

    static Reply json(int status, std::string body);
    // Redirects with `status` (307, 308, …) to the same path on the capture server.
    Reply awayTo(int status, const std::string& path) const;
    // `body` one byte every `every`, then spaces until the client gives up.
    static Reply drip(std::chrono::milliseconds every, std::string body = "{");
    // `bytes` of filler with their Content-Length announced.
    static Reply huge(std::uint64_t bytes, std::string contentType = "application/json");
    // Filler without end, chunked. The default type is one the server never compresses: a
    // compressed stream of filler leaves the server only now and then, so the client would
    // wait on a server busy compressing and the count below would not be the wire's.
    static Reply endless(std::string contentType = "application/octet-stream");

    FakeServer& server() { return _server; }
    FakeServer& capture() { return _capture; }
    std::string baseUrl() const { return _server.baseUrl(); }
    // Nothing reached the other port.
    bool captureUntouched() const { return _capture.requestCount() == 0; }

private:
    FakeServer _server;
    FakeServer _capture;
};

}  // namespace testkit
