/*
 * Turns SIGTERM and SIGINT into a Qt signal by way of a socket pair. The handler writes the
 * signal's number as one byte, the notifier on the other end wakes the event loop, and _drain
 * emits once per byte. Descriptors and previous actions are process-wide, so a second object stays
 * inactive while the first lives; having a notifier marks the one that must clean up. On Windows
 * nothing is caught.
 */
#include "platform/ending/end_requests.h"

#include <QtCore/QSocketNotifier>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace platform::ending {

#if !defined(_WIN32)

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
// The handler may only write to a descriptor; everything else happens on the UI thread.
volatile sig_atomic_t g_writeEnd = -1;
int g_readEnd = -1;
struct sigaction g_previous[std::size(kSignals)];

extern "C" void onEndSignal(int signal) {
    // write may change errno, which the interrupted code might be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) (void)!::write(g_writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
    if (g_readEnd >= 0) {
        std::fprintf(stderr, "platform::ending: the end signals are already caught\n");
        return;
    }
    int ends[2];
    // Non-blocking, so the handler cannot hang on a full buffer and _drain's loop ends once the
    // socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        std::perror("platform::ending: socketpair");
        return;
    }
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    _notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &EndRequests::_drain);
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
}

EndRequests::~EndRequests() {
    if (!_notifier) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    const int writeEnd = g_writeEnd;
    // Unset before closing, so the handler cannot write to a closed descriptor.
    g_writeEnd = -1;
    ::close(writeEnd);
    delete _notifier;
    _notifier = nullptr;
    ::close(g_readEnd);
    g_readEnd = -1;
}

void EndRequests::_drain() {
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_readEnd, bytes, sizeof bytes);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) emit requested(bytes[i]);
    }
}

#else

EndRequests::EndRequests(QObject* parent) : QObject(parent) {}
EndRequests::~EndRequests() = default;
void EndRequests::_drain() {}

#endif

}  // namespace platform::ending
