#pragma once
// The focus service's transport on Windows: a named pipe opened for one request and its
// answer, polled with PeekNamedPipe so the deadline holds without overlapped I/O. Free of
// Qt; compiled only on Windows.

#include "platform/pipe/pipe_transport.h"

namespace platform::win32 {

class NamedPipeTransport final : public pipe::PipeTransport {
public:
    explicit NamedPipeTransport(pipe::Timing timing = {});

    std::string roundTrip(const std::string& pipeName, const std::string& request,
                          std::chrono::milliseconds deadline) override;

private:
    pipe::Timing _timing;
};

}  // namespace platform::win32
