#pragma once
// The workspace's client of the local blocking service: one request line out, one reply
// line back, over a fresh pipe connection per call. The blocking round trip runs on its own
// short-lived worker thread; the awaiting coroutine resumes on the UI thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "hub/focus/focus_transport.h"
#include "platform/pipe/pipe_transport.h"

namespace focus {

namespace detail {
struct PipeHandoff;
}

class FocusPipe final : public FocusTransport {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    // `timeout` is the reply deadline after the request is written.
    explicit FocusPipe(std::string pipeName, std::chrono::milliseconds timeout = defaultTimeout,
                       std::shared_ptr<platform::pipe::PipeTransport> transport = platform::pipe::systemTransport());
    ~FocusPipe() override;
    FocusPipe(const FocusPipe&) = delete;
    FocusPipe& operator=(const FocusPipe&) = delete;

    QCoro::Task<nlohmann::json> call(std::string method, nlohmann::ordered_json params) override;

    const std::string& pipeName() const { return _pipeName; }
    std::chrono::milliseconds timeout() const { return _timeout; }
    std::int64_t nextId() const { return _nextId; }

private:
    std::string _pipeName;
    std::chrono::milliseconds _timeout;
    std::shared_ptr<platform::pipe::PipeTransport> _transport;
    std::int64_t _nextId = 1;
    std::shared_ptr<detail::PipeHandoff> _handoff;
};

}  // namespace focus
