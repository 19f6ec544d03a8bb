#pragma once
// One request/reply round trip over a local pipe: a Windows named pipe, or a Unix domain
// socket standing in for it elsewhere. Blocking, so callers run it on a worker thread.
// Free of Qt so the Windows side cross-compiles.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform::pipe {

enum class PipeFailure {
    NotFound,  // nobody serves the name (after the not-found retries)
    Busy,      // opening kept failing for another reason (after the busy retries)
    Closed,    // writing or reading failed, or the server hung up before the line feed
    NoAnswer,  // nothing arrived before the deadline
    Refused,   // the name is not local, or its place or its server failed the trust checks;
               // nothing was sent
    TooLong,   // the reply passed the line bound without a line feed
};

class PipeError : public std::runtime_error {
public:
    // `detail` is for logs; it never holds request bytes.
    PipeError(PipeFailure failure, const std::string& detail) : std::runtime_error(detail), _failure(failure) {}
    PipeFailure failure() const noexcept { return _failure; }

private:
    PipeFailure _failure;
};

// Pauses between open attempts and between polls for the answer.
struct Timing {
    std::chrono::milliseconds notFoundPause{60};
    std::chrono::milliseconds busyPause{40};
    std::chrono::milliseconds pollInterval{5};
};

class PipeTransport {
public:
    virtual ~PipeTransport() = default;

    // Opens `pipeName` (`\\.\pipe\NAME`), checks who serves it, writes `request` and one line
    // feed, and returns the answer up to its first line feed. The deadline counts from the
    // end of the write. Throws PipeError.
    virtual std::string roundTrip(const std::string& pipeName, const std::string& request,
                                  std::chrono::milliseconds deadline) = 0;
};

// The transport of this platform.
std::shared_ptr<PipeTransport> systemTransport();

}  // namespace platform::pipe
