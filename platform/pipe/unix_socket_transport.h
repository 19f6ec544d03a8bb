#pragma once
// The named pipe's stand-in outside Windows: a Unix domain socket with the same framing,
// deadlines and failure kinds. Free of Qt.

#ifndef _WIN32

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/pipe/pipe_transport.h"

namespace platform::pipe {

struct UnixSocketOptions {
    // Folder of the sockets. Empty: $XDG_RUNTIME_DIR, else /tmp with "-UID" after the name.
    std::string runtimeDir;
    // Who may own that folder (and, in a shared sticky folder such as /tmp, the socket).
    std::vector<uid_t> trustedOwners = rootAndCurrentUser();
    // Who may serve the socket; anyone else gets no request.
    std::vector<uid_t> trustedPeers = rootAndCurrentUser();
    Timing timing;

    static std::vector<uid_t> rootAndCurrentUser();
};

class UnixSocketTransport final : public PipeTransport {
public:
    explicit UnixSocketTransport(UnixSocketOptions options = {});

    std::string roundTrip(const std::string& pipeName, const std::string& request,
                          std::chrono::milliseconds deadline) override;

    // The socket that stands for `pipeName`; none when the name is not a local pipe name.
    std::optional<std::string> socketPath(std::string_view pipeName) const;

private:
    UnixSocketOptions _options;
};

}  // namespace platform::pipe

#endif
