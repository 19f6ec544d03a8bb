/*
 * Turns the bytes of one HTTP answer, cut anywhere, into status, headers and body. Input gathers
 * in a buffer until a head is complete; the head decides how the body is framed, and later bytes
 * go to the body by that framing. The same buffer then holds unfinished chunk lines, so it must be
 * emptied of the head first. The states done and failed are final, and passing the body bound
 * counts as done, with the oversized flag set.
 */
#include "platform/http/answer_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform::http {

namespace {

// Bounds a chunk-size or trailer line, so input without a line end cannot grow the buffer forever.
constexpr std::size_t kMaxLineBytes = 8 * 1024;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The casts matter: tolower is undefined for a negative char.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The last coding of a Transfer-Encoding list decides how the body is framed.
bool endsWithChunked(std::string_view codings) {
    // "gzip, chunked" matches, "chunked, gzip" does not.
    const auto comma = codings.rfind(',');
    return sameText(trimmed(comma == std::string_view::npos ? codings : codings.substr(comma + 1)), "chunked");
}

}  // namespace

AnswerParser::AnswerParser(std::uint64_t maxBodyBytes, bool headRequest)
    : _max(maxBodyBytes), _headRequest(headRequest) {}

AnswerParser::State AnswerParser::_fail(std::string why) {
    _state = State::failed;
    _error = std::move(why);
    // No partial body survives a failure; a status and headers already read do.
    _body.clear();
    return _state;
}

AnswerParser::State AnswerParser::feed(std::string_view bytes) {
    if (_state == State::done || _state == State::failed) return _state;
    if (_state == State::head) {
        _buffer.append(bytes);
        // Interim answers (100 Continue and the like) come before the real one.
        while (_state == State::head && _readHead()) {
        }
        if (_state == State::head) return _state;
        if (_state != State::body) return _state;
        // Moved out first, because _takeBody appends chunked input to _buffer and would otherwise
        // read from the string it is changing.
        std::string rest = std::move(_buffer);
        _buffer.clear();
        _takeBody(rest);
        return _state;
    }
    _takeBody(bytes);
    return _state;
}

AnswerParser::State AnswerParser::close() {
    // With this framing the close is the only end mark. A body still short of its length, or of
    // its last chunk, fails below.
    if (_state == State::body && _framing == Framing::untilClose) {
        _state = State::done;
    } else if (_state == State::head || _state == State::body) {
        _fail("the connection closed before the answer was complete");
    }
    return _state;
}

// Returns true only after dropping an interim head, which makes feed look for another. On false
// the state tells why: still head means more bytes are needed.
bool AnswerParser::_readHead() {
    // Scanned from where the last look stopped, so a head that comes a byte at a time
    // is not searched again from its start each time.
    const auto end = _buffer.find("\r\n\r\n", _headScanned);
    if (end == std::string::npos) {
        if (_buffer.size() > kMaxHeadBytes) _fail("the answer's head is too large");
        // Up to three bytes of the four-byte separator may be here already. With 100 bytes ending
        // in "\r\n\r" the next search starts at 97 and finds it once "\n" arrives.
        _headScanned = _buffer.size() < 3 ? 0 : _buffer.size() - 3;
        return false;
    }
    // A large head can also arrive complete in one piece, which the check above does not see.
    if (end > kMaxHeadBytes) {
        _fail("the answer's head is too large");
        return false;
    }
    const std::string_view head(_buffer.data(), end);
    const auto firstEnd = head.find("\r\n");
    const std::string_view statusLine = head.substr(0, firstEnd);
    // "HTTP/1.1 200 OK"
    if (!statusLine.starts_with("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ') {
        _fail("the answer is not HTTP/1.1");
        return false;
    }
    int status = 0;
    // "HTTP/1.1 200" is exactly the 12 bytes required above, so these three exist even without a
    // reason phrase.
    const auto code = statusLine.substr(9, 3);
    const auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), status);
    // from_chars stops at the first non-digit, so "20x" gives 20 with ptr short of the end and is
    // refused.
    if (ec != std::errc() || ptr != code.data() + code.size() || status < 100 || status > 999) {
        _fail("the answer has no status");
        return false;
    }
    Headers headers;
    // The npos test is needed: npos + 2 wraps round to 1, which would read the status line again
    // as a header.
    std::string_view lines = firstEnd == std::string_view::npos ? std::string_view() : head.substr(firstEnd + 2);
    while (!lines.empty()) {
        const auto lineEnd = lines.find("\r\n");
        const std::string_view line = lines.substr(0, lineEnd);
        lines = lineEnd == std::string_view::npos ? std::string_view() : lines.substr(lineEnd + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;
        headers.add(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    }
    // The views into the buffer are invalid from here on; the headers were copied out as strings
    // before.
    _buffer.erase(0, end + 4);
    _headScanned = 0;
    if (status < 200 && status != 101) return true;  // an interim answer: read the next head

    _status = status;
    _headers = std::move(headers);
    // These answers end with their head, even if it announces a length.
    if (_headRequest || status == 204 || status == 304 || status == 101) {
        _state = State::done;
        return false;
    }
    // Asked first, so chunked framing wins over a Content-Length sent with it.
    if (const auto codings = _headers.get("Transfer-Encoding"); codings && endsWithChunked(*codings)) {
        _framing = Framing::chunked;
    } else if (const auto length = _headers.get("Content-Length")) {
        const std::string_view text = trimmed(*length);
        std::uint64_t n = 0;
        const auto [p, e] = std::from_chars(text.data(), text.data() + text.size(), n);
        // Refuses empty text, trailing characters such as "12,12", and numbers beyond 64 bits.
        if (e != std::errc() || p != text.data() + text.size() || text.empty()) {
            _fail("the answer's length is not a number");
            return false;
        }
        _framing = Framing::length;
        _remaining = n;
        // Announced past the bound: refused before a byte of it is read.
        if (_max > 0 && n > _max) {
            _oversized = true;
            _state = State::done;
            return false;
        }
        // Finished here, as no further byte need arrive to trigger it.
        if (n == 0) {
            _state = State::done;
            return false;
        }
        // Within a bound: its room at once, so a large body does not grow by copies.
        if (_max > 0) _body.reserve(static_cast<std::size_t>(n));
    } else {
        _framing = Framing::untilClose;
    }
    _state = State::body;
    return false;
}

void AnswerParser::_takeBody(std::string_view bytes) {
    if (_state != State::body || bytes.empty()) return;
    if (_framing == Framing::chunked) {
        _buffer.append(bytes);
        _takeChunked();
        return;
    }
    std::string_view part = bytes;
    // Bytes past the announced length are dropped: with 5 remaining, a piece of 8 gives 5. The
    // minimum is taken in 64 bits, before the cast could cut a large remainder.
    if (_framing == Framing::length) part = part.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(_remaining, part.size())));
    _received += part.size();
    // Counted before appending, so the body never outgrows the bound: with a bound of 10 and 8
    // received, a piece of 3 is not added.
    if (_max > 0 && _received > _max) {
        _oversized = true;
        _body.clear();
        _state = State::done;
        return;
    }
    _body.append(part);
    if (_framing == Framing::length) {
        _remaining -= part.size();
        if (_remaining == 0) _state = State::done;
    }
}

// Walks the buffer with `at` and erases once at the end instead of per chunk.
// "5\r\nhello\r\n0\r\n\r\n" runs through size 5, five data bytes, the empty line after them, size
// 0, and the empty line that ends the trailers.
void AnswerParser::_takeChunked() {
    std::size_t at = 0;
    while (_state == State::body) {
        if (_chunkStep == ChunkStep::data) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(_remaining, _buffer.size() - at));
            // A chunk in this step has bytes remaining, so zero means the buffer is used up. Data
            // is taken as it comes, without waiting for the whole chunk.
            if (n == 0) break;
            _received += n;
            if (_max > 0 && _received > _max) {
                _oversized = true;
                _body.clear();
                _state = State::done;
                break;
            }
            _body.append(_buffer, at, n);
            at += n;
            _remaining -= n;
            if (_remaining == 0) _chunkStep = ChunkStep::dataEnd;
            continue;
        }
        const auto lineEnd = _buffer.find("\r\n", at);
        if (lineEnd == std::string::npos) {
            if (_buffer.size() - at > kMaxLineBytes) _fail("a chunk line of the answer is too long");
            break;
        }
        const std::string_view line(_buffer.data() + at, lineEnd - at);
        at = lineEnd + 2;
        if (line.size() > kMaxLineBytes) {
            _fail("a chunk line of the answer is too long");
            break;
        }
        // A break below leaves only the switch; after a failure the loop's own state test ends it.
        switch (_chunkStep) {
        case ChunkStep::size: {
            // Extensions after ";" are ignored: "1A;x=y" is 26 bytes. A "0x" prefix is refused,
            // since from_chars does not accept one.
            const std::string_view digits = trimmed(line.substr(0, line.find(';')));
            std::uint64_t size = 0;
            const auto [p, e] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
            if (digits.empty() || e != std::errc() || p != digits.data() + digits.size()) {
                _fail("a chunk of the answer has no size");
                break;
            }
            _remaining = size;
            _chunkStep = size == 0 ? ChunkStep::trailers : ChunkStep::data;
            break;
        }
        case ChunkStep::dataEnd:
            // If the size said 3 and "hello" came, the line read here is "lo".
            if (!line.empty()) {
                _fail("a chunk of the answer is longer than its size");
                break;
            }
            _chunkStep = ChunkStep::size;
            break;
        case ChunkStep::trailers:
            // Trailer lines are read past and not kept; the empty one ends the answer.
            if (line.empty()) _state = State::done;
            break;
        case ChunkStep::data:
            break;
        }
    }
    if (_state == State::body) {
        // Keeps the unfinished line for the next call to complete.
        _buffer.erase(0, at);
    } else {
        _buffer.clear();
    }
}

}  // namespace platform::http
