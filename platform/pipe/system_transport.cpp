/*
 * Chooses the named pipe or the Unix socket transport at compile time and makes a new one per
 * call.
 */
#include "platform/pipe/pipe_transport.h"

#ifdef _WIN32
#include "platform/win32/named_pipe.h"
#else
#include "platform/pipe/unix_socket_transport.h"
#endif

namespace platform::pipe {

std::shared_ptr<PipeTransport> systemTransport() {
#ifdef _WIN32
    return std::make_shared<win32::NamedPipeTransport>();
#else
    return std::make_shared<UnixSocketTransport>();
#endif
}

}  // namespace platform::pipe
