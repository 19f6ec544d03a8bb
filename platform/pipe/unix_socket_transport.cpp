/*
 * Carries one request and one reply line over a Unix domain socket. roundTrip turns the pipe name
 * into a path, connects under the shared retry loop with the socket's place checked before each
 * attempt, checks which user serves it, then writes and waits for the answer. That order must
 * stay: the request may not leave before checkPeer has passed. The socket is closed when roundTrip
 * ends, by return or by exception.
 */
#ifndef _WIN32

#include "platform/pipe/unix_socket_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/pipe/pipe_name.h"
#include "platform/pipe/pipe_round_trip.h"

namespace platform::pipe {

namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of a descriptor, with -1 for none; copying is deleted because two owners would close
// the same descriptor twice.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : _fd(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // The swap leaves the previous descriptor with `other`, whose destructor closes it.
    Socket& operator=(Socket&& other) noexcept {
        std::swap(_fd, other._fd);
        return *this;
    }
    ~Socket() {
        if (_fd >= 0) ::close(_fd);
    }
    int fd() const { return _fd; }

private:
    int _fd = -1;
};

bool trusted(const std::vector<uid_t>& uids, uid_t uid) {
    return std::find(uids.begin(), uids.end(), uid) != uids.end();
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // For "/name" a cut at position 0 would leave an empty path, so the root is returned instead.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Nobody but a trusted owner may place or swap the socket: the folder belongs to one of
// them and only they can write it, or it is shared but sticky (like /tmp) and the socket
// entry itself belongs to one of them.
void checkPlace(const std::string& path, const std::vector<uid_t>& owners) {
    const std::string dir = parentOf(path);
    struct stat folder {};
    if (::stat(dir.c_str(), &folder) != 0) return;  // connecting then finds nothing
    if (!S_ISDIR(folder.st_mode) || !trusted(owners, folder.st_uid))
        throw PipeError(PipeFailure::Refused, "socket folder " + dir + " belongs to another user");
    // A folder with mode 0755 is accepted here. Mode 1777, usual for /tmp, goes on to the check of
    // the entry, and 0777 without the sticky bit is refused.
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
    if ((folder.st_mode & S_ISVTX) == 0)
        throw PipeError(PipeFailure::Refused, "socket folder " + dir + " is writable by others");
    struct stat entry {};
    // lstat looks at the entry itself, so a symbolic link is judged by its own owner and not by
    // its target's. A missing entry is left for the connect to report.
    if (::lstat(path.c_str(), &entry) != 0) return;
    if (!trusted(owners, entry.st_uid))
        throw PipeError(PipeFailure::Refused, "socket " + path + " belongs to another user");
}

OpenAttempt connectOnce(const std::string& path, Socket& out) {
    // Each attempt uses a fresh socket, which closes itself on the failure paths; `out` changes
    // only once the connection stands.
    Socket candidate(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (candidate.fd() < 0) return OpenAttempt::OtherError;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the terminating NUL as well, and relies on roundTrip having refused paths that do not
    // fit.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Non-blocking, so a full backlog fails at once (EAGAIN) like a busy pipe instead of
    // waiting without a deadline.
    if (::connect(candidate.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A missing socket file and one left behind without a listener both mean that nobody
        // serves the name. Other errors, EAGAIN among them, count against the busy retries.
        return errno == ENOENT || errno == ECONNREFUSED ? OpenAttempt::NotFound : OpenAttempt::OtherError;
    }
    out = std::move(candidate);
    return OpenAttempt::Opened;
}

// SO_PEERCRED gives the user id the kernel recorded for the other end, not something the server
// sends. With the default list, a client running as user 1000 accepts servers of users 0 and 1000
// and refuses one of user 1001.
void checkPeer(int fd, const std::vector<uid_t>& peers) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        throw PipeError(PipeFailure::Refused, "socket server credentials unavailable");
    if (!trusted(peers, credentials.uid))
        throw PipeError(PipeFailure::Refused,
                        "socket served by user " + std::to_string(credentials.uid) + ", who is not trusted");
}

void writeAll(int fd, const std::string& bytes) {
    // Blocking for the write, as the pipe's write is.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw PipeError(PipeFailure::Closed, "socket setup failed");
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL
        // makes a closed peer an error return; otherwise SIGPIPE would by default end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw PipeError(PipeFailure::Closed, "write failed");
        }
        sent += static_cast<std::size_t>(n);
    }
}

std::string readLine(int fd, std::chrono::milliseconds deadlineAfterWrite) {
    // A fixed instant on the steady clock, so interrupted calls and partial replies do not push it
    // back, and changes to the wall clock do not move it.
    const auto deadline = Clock::now() + deadlineAfterWrite;
    std::string buffer(kReadChunk, '\0');
    LineCollector collector;
    for (;;) {
        // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a zero timeout. Past
        // the deadline the timeout is 0, and poll only looks at what has already arrived.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw PipeError(PipeFailure::Closed, "poll failed");
        }
        if (ready == 0) {
            if (Clock::now() >= deadline) throw PipeError(PipeFailure::NoAnswer, "no answer before the deadline");
            continue;
        }
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw PipeError(PipeFailure::Closed, "read failed");
        }
        if (n == 0) throw PipeError(PipeFailure::Closed, "server hung up before the end of the answer");
        if (collector.add(buffer.data(), static_cast<std::size_t>(n))) return collector.line();
    }
}

}  // namespace

std::vector<uid_t> UnixSocketOptions::rootAndCurrentUser() { return {0, ::geteuid()}; }

UnixSocketTransport::UnixSocketTransport(UnixSocketOptions options) : _options(std::move(options)) {}

std::optional<std::string> UnixSocketTransport::socketPath(std::string_view pipeName) const {
    const auto name = localPipeName(pipeName);
    if (!name) return std::nullopt;
    if (!_options.runtimeDir.empty()) return _options.runtimeDir + "/" + *name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative value is treated as if unset. For the name "app" and user 1000, /run/user/1000
    // gives /run/user/1000/app, and the fallback gives /tmp/app-1000.
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/" + *name;
    return "/tmp/" + *name + "-" + std::to_string(::geteuid());
}

std::string UnixSocketTransport::roundTrip(const std::string& pipeName, const std::string& request,
                                           std::chrono::milliseconds deadline) {
    const auto path = socketPath(pipeName);
    if (!path) throw PipeError(PipeFailure::Refused, "not a local pipe name");
    // The `>=` reserves a byte for the NUL: with the 108 bytes of Linux, the longest path is 107.
    if (path->size() >= sizeof(sockaddr_un::sun_path)) throw PipeError(PipeFailure::Refused, "socket path too long");

    Socket socket;
    openWithRetries(
        [&] {
            // Repeated per attempt because the folder or the entry can change during the pauses. A
            // refusal thrown here passes straight through openWithRetries, so it is not retried.
            checkPlace(*path, _options.trustedOwners);
            return connectOnce(*path, socket);
        },
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }, _options.timing);

    checkPeer(socket.fd(), _options.trustedPeers);
    writeAll(socket.fd(), request + '\n');
    return readLine(socket.fd(), deadline);
}

}  // namespace platform::pipe

#endif
