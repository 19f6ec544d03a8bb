// Start-up against a bare Qt Quick window, in paired alternating runs (A B A B ...) so
// that the machine's load moves both sides of each pair alike.
//
//   startup_bench --bare PATH --app PATH [--rounds N] [--idle] [--home-data DIR]
//
// Each run starts the program with ZAVRIKHUB_STARTUP_PROBE set and times from the start
// of the process to its "first frame" line; with --idle the figure is the resident memory
// it reports after 10 s. Prints the medians and the median of the pairs' ratios.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Run {
    double value = 0;  // ms to the first frame, or kB resident when idle
    std::string page;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<Run> runOnce(const std::string& program, bool idle, const std::string& dataDir) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::setenv("ZAVRIKHUB_STARTUP_PROBE", idle ? "idle" : "1", 1);
        ::setenv("ZAVRIKHUB_DATA_DIR", dataDir.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string output;
    std::optional<Run> result;
    char buffer[4096];
    for (;;) {
        pollfd fd{fds[0], POLLIN, 0};
        if (::poll(&fd, 1, 60000) <= 0) break;
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        const auto now = std::chrono::steady_clock::now();
        output.append(buffer, static_cast<std::size_t>(got));
        if (const auto at = output.find("first frame: "); at != std::string::npos && !result) {
            const auto end = output.find('\n', at);
            if (end == std::string::npos) continue;
            result = Run{std::chrono::duration<double, std::milli>(now - start).count(),
                         output.substr(at + 13, end - at - 13)};
            if (!idle) break;
        }
        if (const auto at = output.find("idle rss: "); idle && at != std::string::npos && result) {
            if (output.find('\n', at) == std::string::npos) continue;
            result->value = std::atof(output.c_str() + at + 10);
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == 0) {
        // Exits by itself right after its line; a stuck one is ended.
        for (int i = 0; i < 50 && ::waitpid(child, &status, WNOHANG) == 0; ++i) ::usleep(100000);
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
    if (!result) std::fprintf(stderr, "%s gave no figure:\n%s\n", program.c_str(), output.c_str());
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::string bare, app, homeData;
    int rounds = 10;
    bool idle = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--idle") {
            idle = true;
        } else if (i + 1 < argc && flag == "--bare") {
            bare = argv[++i];
        } else if (i + 1 < argc && flag == "--app") {
            app = argv[++i];
        } else if (i + 1 < argc && flag == "--rounds") {
            rounds = std::atoi(argv[++i]);
        } else if (i + 1 < argc && flag == "--home-data") {
            homeData = argv[++i];
        } else {
            std::fprintf(stderr, "usage: startup_bench --bare PATH --app PATH [--rounds N] [--idle] [--home-data DIR]\n");
            return 2;
        }
    }
    if (bare.empty() || app.empty()) return 2;
    namespace fs = std::filesystem;
    // A fresh data folder gives the sign-in page; --home-data one with a stored user.
    const fs::path empty = fs::temp_directory_path() / ("zavrik-startup-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    const std::string data = homeData.empty() ? empty.string() : homeData;

    std::vector<double> a, b, ratios;
    std::string page;
    // One unmeasured pair warms the file cache for both.
    runOnce(bare, false, empty.string());
    runOnce(app, false, data);
    for (int round = 0; round < rounds; ++round) {
        const auto baseline = runOnce(bare, idle, empty.string());
        const auto ours = runOnce(app, idle, data);
        if (!baseline || !ours) return 1;
        a.push_back(baseline->value);
        b.push_back(ours->value);
        ratios.push_back(ours->value / baseline->value);
        page = ours->page;
    }
    fs::remove_all(empty);
    const char* unit = idle ? "kB" : "ms";
    std::printf("%s %s: bare %.0f %s, workspace %.0f %s, ratio %.2fx (median of %d pairs)\n",
                idle ? "idle memory" : "first frame", page.c_str(), median(a), unit, median(b), unit,
                median(ratios), rounds);
    return 0;
}
