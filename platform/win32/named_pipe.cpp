/*
 * Sends one request line over a local named pipe and returns the answer line. roundTrip checks the
 * name, opens the pipe with retries, and has checkServer compare the server process's user before
 * a byte is sent. It then alternates between peeking and reading until the line is complete or the
 * deadline passes. Each call opens its own pipe, and OwnedHandle closes it on every way out,
 * exceptions included.
 */
#include "platform/win32/named_pipe.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/pipe/pipe_name.h"
#include "platform/pipe/pipe_round_trip.h"
#include "platform/win32/bindings.h"

namespace platform::win32 {

namespace {

using pipe::PipeError;
using pipe::PipeFailure;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kGenericReadWrite = 0xC0000000;
constexpr std::uint32_t kOpenExisting = 3;
// The server may identify us but not act as us.
constexpr std::uint32_t kSecuritySqosPresent = 0x00100000;
// Takes effect only together with kSecuritySqosPresent; without that flag the server would get the
// default impersonation level.
constexpr std::uint32_t kSecurityIdentification = 0x00010000;
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;

// Sole owner of a handle: copying is deleted so that no handle is closed twice.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(Handle handle) : _handle(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(kInvalidHandle); }
    void reset(Handle handle) {
        // Both values mean "nothing to close": createFile fails with kInvalidHandle, while
        // openProcess fails with 0. Do not pass the handle already held, as it would be closed and
        // then kept.
        if (_handle != kInvalidHandle && _handle != 0) closeHandle(_handle);
        _handle = handle;
    }
    Handle get() const { return _handle; }

private:
    Handle _handle = kInvalidHandle;
};

// The user SID of a process token, in a buffer aligned for TOKEN_USER.
std::vector<std::uint64_t> tokenUser(Handle process) {
    Handle raw = 0;
    if (openProcessToken(process, kTokenQuery, &raw) == 0) return {};
    OwnedHandle token(raw);
    std::uint32_t needed = 0;
    // This call is meant to fail: with no buffer it only reports the size needed. Any error other
    // than a too small buffer gives an empty result.
    getTokenInformation(token.get(), kTokenUserClass, nullptr, 0, &needed);
    if (needed == 0 || getLastError() != kErrorInsufficientBuffer) return {};
    // Rounds up to whole 8-byte words: 44 bytes needed give (44 + 7) / 8 = 6 words, or 48 bytes.
    std::vector<std::uint64_t> buffer((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    if (getTokenInformation(token.get(), kTokenUserClass, buffer.data(), needed, &needed) == 0) return {};
    return buffer;
}

// The SID lies inside the buffer, so the pointer is good only while the vector lives unchanged.
// The buffer must not be empty.
void* sidOf(std::vector<std::uint64_t>& buffer) { return reinterpret_cast<TokenUser*>(buffer.data())->sid; }

// The server must run as LocalSystem (the service) or as this user; anyone else could be
// squatting on the name to collect what we send.
void checkServer(Handle pipe) {
    std::uint32_t pid = 0;
    if (getNamedPipeServerProcessId(pipe, &pid) == 0)
        throw PipeError(PipeFailure::Refused, "pipe server process unknown");
    OwnedHandle process(openProcess(kProcessQueryLimitedInformation, 0, pid));
    if (process.get() == 0) throw PipeError(PipeFailure::Refused, "pipe server process cannot be inspected");
    auto server = tokenUser(process.get());
    if (server.empty()) throw PipeError(PipeFailure::Refused, "pipe server user unknown");
    if (isWellKnownSid(sidOf(server), kWinLocalSystemSid) != 0) return;
    auto self = tokenUser(getCurrentProcess());
    // When our own user cannot be read, nothing matches and the server is refused.
    if (!self.empty() && equalSid(sidOf(server), sidOf(self)) != 0) return;
    throw PipeError(PipeFailure::Refused, "pipe served by another user");
}

}  // namespace

NamedPipeTransport::NamedPipeTransport(pipe::Timing timing) : _timing(timing) {}

std::string NamedPipeTransport::roundTrip(const std::string& pipeName, const std::string& request,
                                          std::chrono::milliseconds deadline) {
    if (!pipe::localPipeName(pipeName)) throw PipeError(PipeFailure::Refused, "not a local pipe name");
    const auto utf16 = pipe::utf16FromUtf8(pipeName);
    if (!utf16) throw PipeError(PipeFailure::Refused, "pipe name is not UTF-8");
    // wchar_t is 16 bits on Windows, so the UTF-16 units copy over one for one.
    std::wstring path(utf16->begin(), utf16->end());

    OwnedHandle handle;
    pipe::openWithRetries(
        [&] {
            const Handle opened = createFile(path.c_str(), kGenericReadWrite, 0, nullptr, kOpenExisting,
                                             kSecuritySqosPresent | kSecurityIdentification, 0);
            if (opened != kInvalidHandle) {
                handle.reset(opened);
                return pipe::OpenAttempt::Opened;
            }
            // Only a missing pipe counts as NotFound. The error is read straight after createFile,
            // before another call can change it.
            return getLastError() == kErrorFileNotFound ? pipe::OpenAttempt::NotFound
                                                        : pipe::OpenAttempt::OtherError;
        },
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }, _timing);

    // Must stay ahead of the write, or the request would reach a server whose user has not been
    // checked.
    checkServer(handle.get());

    const std::string line = request + '\n';
    std::uint32_t written = 0;
    if (writeFile(handle.get(), reinterpret_cast<const std::uint8_t*>(line.data()),
                  static_cast<std::uint32_t>(line.size()), &written, nullptr) == 0)
        throw PipeError(PipeFailure::Closed, "write failed");

    // The deadline starts here, so time spent opening and writing does not count towards it.
    const auto until = Clock::now() + deadline;
    std::vector<std::uint8_t> buffer(pipe::kReadChunk);
    pipe::LineCollector collector;
    for (;;) {
        std::uint32_t available = 0;
        if (peekNamedPipe(handle.get(), nullptr, 0, nullptr, &available, nullptr) == 0)
            throw PipeError(PipeFailure::Closed, "peek failed");
        if (available == 0) {
            // Looked at only while the pipe is empty; bytes already waiting are still read after
            // the deadline.
            if (Clock::now() > until) throw PipeError(PipeFailure::NoAnswer, "no answer before the deadline");
            std::this_thread::sleep_for(_timing.pollInterval);
            continue;
        }
        // Asks for no more than is already there, so the read need not wait: 10 bytes available
        // means at most 10 requested.
        const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(available, buffer.size()));
        std::uint32_t got = 0;
        if (readFile(handle.get(), buffer.data(), want, &got, nullptr) == 0)
            throw PipeError(PipeFailure::Closed, "read failed");
        // An answer may arrive in pieces; the collector keeps them across rounds until add reports
        // a whole line.
        if (collector.add(reinterpret_cast<const char*>(buffer.data()), got)) return collector.line();
    }
}

}  // namespace platform::win32
