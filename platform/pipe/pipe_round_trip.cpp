/*
 * Supplies the retry policy for opening and the framing for reading, while the caller does the
 * system calls: opening and sleeping come in as callbacks, and received bytes are fed to the
 * collector in chunks.
 */
#include "platform/pipe/pipe_round_trip.h"

#include <cstring>

namespace platform::pipe {

void openWithRetries(const std::function<OpenAttempt()>& attempt,
                     const std::function<void(std::chrono::milliseconds)>& pause, const Timing& timing) {
    int notFound = 0;
    int other = 0;
    for (;;) {
        switch (attempt()) {
        case OpenAttempt::Opened:
            return;
        case OpenAttempt::NotFound:
            // Tested before the pause, so the last failure throws at once: two retries with 60 ms
            // pauses give up after about 120 ms.
            if (notFound >= kNotFoundRetries) throw PipeError(PipeFailure::NotFound, "no pipe server");
            pause(timing.notFoundPause);
            ++notFound;
            break;
        case OpenAttempt::OtherError:
            if (other >= kBusyRetries) throw PipeError(PipeFailure::Busy, "pipe stayed busy");
            pause(timing.busyPause);
            ++other;
            break;
        }
    }
}

bool LineCollector::add(const char* data, std::size_t size) {
    if (_complete) return true;
    const void* feed = size == 0 ? nullptr : std::memchr(data, '\n', size);
    const std::size_t taken = feed == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(feed) - data);
    // The subtraction cannot wrap, because `_line` never grows past `_maxLine`. A line of exactly
    // `_maxLine` bytes is still accepted.
    if (taken > _maxLine - _line.size()) throw PipeError(PipeFailure::TooLong, "reply line too long");
    _line.append(data, taken);
    if (feed == nullptr) return false;
    _complete = true;
    return true;
}

}  // namespace platform::pipe
