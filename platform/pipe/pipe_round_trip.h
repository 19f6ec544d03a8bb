#pragma once
// The parts of a round trip that both transports share: the open retries and the framing
// of the answer. Free of Qt.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/pipe/pipe_transport.h"

namespace platform::pipe {

inline constexpr int kNotFoundRetries = 2;
inline constexpr int kBusyRetries = 50;
inline constexpr std::size_t kReadChunk = 65536;
// A reply line longer than this is refused (PipeFailure::TooLong) without reading on.
inline constexpr std::size_t kMaxReplyLine = 16u << 20;

enum class OpenAttempt { Opened, NotFound, OtherError };

// Calls `attempt` until it opens. Not-found and other failures have their own counters,
// which never reset each other; the third not-found throws NotFound and the 51st other
// failure throws Busy, each after its pauses.
void openWithRetries(const std::function<OpenAttempt()>& attempt,
                     const std::function<void(std::chrono::milliseconds)>& pause, const Timing& timing);

// Gathers answer bytes up to the first line feed; whatever follows it is dropped.
class LineCollector {
public:
    explicit LineCollector(std::size_t maxLine = kMaxReplyLine) : _maxLine(maxLine) {}

    // Answers true once the line feed has arrived. Throws PipeError(TooLong) as soon as
    // the line passes the bound without one.
    bool add(const char* data, std::size_t size);
    bool complete() const noexcept { return _complete; }
    const std::string& line() const noexcept { return _line; }

private:
    std::size_t _maxLine;
    std::string _line;
    bool _complete = false;
};

}  // namespace platform::pipe
