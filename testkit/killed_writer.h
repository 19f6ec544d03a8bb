#pragma once
// A writer in a child process, cut short with SIGKILL: how the crash loops stop a program
// at a moment of their choosing. The writer tells its progress in whole lines on its
// standard output (`writerSays`: one write(2) per line, so a line is never torn); the loop
// reads them and kills the writer when it wants. POSIX only; header-only, so the crash
// loop program uses it without the rest of the test kit.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

// In the writer: tells the loop `line`. A writer that cannot tell ends at once.
inline void writerSays(const std::string& line) {
    const std::string whole = line + "\n";
    if (::write(STDOUT_FILENO, whole.data(), whole.size()) != static_cast<ssize_t>(whole.size())) std::_Exit(3);
}

class KilledWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `program` with `args`; its standard output comes to this side. Everything the
    // child needs is made before the fork: a threaded parent's child may only exec.
    KilledWriter(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (child == 0) {
            // dup2 clears close-on-exec on the copy.
            ::dup2(fds[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            std::_Exit(127);
        }
        ::close(fds[1]);
        _pid = child;
        _fd = fds[0];
    }
    ~KilledWriter() {
        if (_pid > 0) kill();
        if (_fd >= 0) ::close(_fd);
    }
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;

    bool started() const { return _pid > 0; }
    // The writer closed its output: it ended (or is ending) by itself.
    bool closed() const { return _closed; }

    // The writer's next whole line; none when `until` passes first or its output closes.
    std::optional<std::string> nextLine(Clock::time_point until) {
        for (;;) {
            if (auto line = _takeLine()) return line;
            if (_closed || _fd < 0) return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd fd{_fd, POLLIN, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(left));
            if (ready <= 0) continue;  // a signal, or the time is up: checked above
            _read();
        }
    }

    // Stops the writer with SIGKILL and waits for it. True when the kill ended it; false
    // when it had ended by itself (or never started).
    bool kill() {
        if (_pid <= 0) return false;
        ::kill(_pid, SIGKILL);
        int status = 0;
        while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
        }
        _pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // After the kill: the whole lines it wrote that were not read yet.
    std::vector<std::string> restOfLines() {
        while (!_closed && _fd >= 0) _read();
        std::vector<std::string> out;
        while (auto line = _takeLine()) out.push_back(std::move(*line));
        return out;
    }

private:
    void _read() {
        char buffer[4096];
        const ssize_t got = ::read(_fd, buffer, sizeof buffer);
        if (got > 0) {
            _pending.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            _closed = true;
        }
    }
    std::optional<std::string> _takeLine() {
        const auto end = _pending.find('\n');
        if (end == std::string::npos) return std::nullopt;
        std::string line = _pending.substr(0, end);
        _pending.erase(0, end + 1);
        return line;
    }

    pid_t _pid = -1;
    int _fd = -1;
    bool _closed = false;
    std::string _pending;
};

}  // namespace testkit
