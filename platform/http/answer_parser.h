#pragma once
// Reads an HTTP/1.1 answer as its bytes arrive, counting the body against a bound, so the
// caller can stop reading the moment an answer passes it, however the body is framed.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/headers.h"

namespace platform::http {

class AnswerParser {
public:
    enum class State { head, body, done, failed };

    // A head larger than this is no answer of a server we talk to.
    static constexpr std::size_t kMaxHeadBytes = 64 * 1024;

    // `maxBodyBytes` 0: no bound. `headRequest`: the answer has no body whatever it says.
    AnswerParser(std::uint64_t maxBodyBytes, bool headRequest);

    // Takes the next bytes from the wire and answers the state after them. Bytes after a
    // finished answer are ignored.
    State feed(std::string_view bytes);
    // The connection closed: a body that runs until the close is complete now; anything
    // else unfinished fails.
    State close();

    State state() const { return _state; }
    int status() const { return _status; }
    const Headers& headers() const { return _headers; }
    // Empty when the answer passed the bound.
    std::string& body() { return _body; }
    // The body passed the bound: reading stopped there and nothing of it is kept.
    bool oversized() const { return _oversized; }
    // Why the answer cannot be read, when failed.
    const std::string& error() const { return _error; }

private:
    enum class Framing { none, length, chunked, untilClose };
    enum class ChunkStep { size, data, dataEnd, trailers };

    State _fail(std::string why);
    bool _readHead();
    void _takeBody(std::string_view bytes);
    void _takeChunked();

    std::uint64_t _max;
    bool _headRequest;
    State _state = State::head;
    std::string _buffer;
    std::size_t _headScanned = 0;
    int _status = 0;
    Headers _headers;
    std::string _body;
    bool _oversized = false;
    std::string _error;
    Framing _framing = Framing::none;
    std::uint64_t _remaining = 0;  // of the whole body (length) or of this chunk
    std::uint64_t _received = 0;
    ChunkStep _chunkStep = ChunkStep::size;
};

}  // namespace platform::http
