// zavrik_local_servers: every server the workspace talks to, on 127.0.0.1, with a demo
// account and sample data, until Ctrl+C. See --help.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include <pthread.h>

#include "devserver/local_servers.h"
#include "platform/pipe/unix_socket_transport.h"

namespace {

namespace fs = std::filesystem;

// Used when ZAVRIKHUB_FOCUS_PIPE is unset or empty. It stays a Windows pipe name here; main maps
// it to a socket path, and needs that only when no --focus-socket was given.
constexpr const char* kDefaultPipe = R"(\\.\pipe\zavrikfocus)";
// The demo accounts' password, fixed so the README and scripts/run can name it.
constexpr const char* kDefaultDemoPassword = "zavrik-demo";

// Names and default ports are read from serverKinds(), so a new row in that table shows up in the
// help by itself. The stream is a parameter because --help goes to standard output and an unknown
// option to standard error.
void usage(std::ostream& out) {
    out << "Usage: zavrik_local_servers [options]\n"
           "Serves the workspace's servers on 127.0.0.1 with a demo account and sample data.\n\n"
           "  --state DIR           folder of the state file (default: $XDG_DATA_HOME/Zavrik/Local Servers)\n"
           "  --reset               start again from the sample data\n"
           "  --port NAME=PORT      serve NAME on PORT (0: any free port); NAME is one of";
    for (const auto& kind : devserver::serverKinds()) out << ' ' << kind.name << " (" << kind.defaultPort << ')';
    out << "\n"
           "  --free-ports          serve every server on a free port\n"
           "  --focus-socket PATH   the blocking service's socket (default: where the workspace looks,\n"
           "                        following ZAVRIKHUB_FOCUS_PIPE)\n"
           "  --demo-password TEXT  password of the demo accounts (default: "
        << kDefaultDemoPassword
        << ")\n"
           "  --log FILE            write the request log to FILE instead of standard error\n";
}

// A relative XDG_DATA_HOME is ignored. With HOME=/home/dev and no XDG_DATA_HOME the result is
// /home/dev/.local/share/Zavrik/Local Servers; without HOME as well, /tmp stands in for it.
fs::path defaultStateDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = data && data[0] == '/' ? fs::path(data) : fs::path(home ? home : "/tmp") / ".local" / "share";
    return base / "Zavrik" / "Local Servers";
}

// Resolved from the running program's own link, so the working directory does not matter. An
// unreadable link gives an empty path; whether the file exists is not checked here.
fs::path themeFile() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path() / "data" / "assets" / "theme-default.json";
}

// Hands back the exit code, so main can stop with a single `return fail(...)`.
int fail(const std::string& message) {
    std::cerr << "zavrik_local_servers: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    devserver::LocalServers::Options options;
    options.stateDir = defaultStateDir();
    options.demoPassword = kDefaultDemoPassword;
    options.themeFile = themeFile();
    const char* pipeEnv = std::getenv("ZAVRIKHUB_FOCUS_PIPE");
    const std::string pipeName = pipeEnv && pipeEnv[0] ? pipeEnv : kDefaultPipe;
    fs::path logFile;
    bool freePorts = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference: taking a value also moves the loop past it, so "--state DIR"
        // uses up two arguments. A missing value throws, and the catch below turns that into exit
        // code 1.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        try {
            if (arg == "--help" || arg == "-h") {
                usage(std::cout);
                return 0;
            } else if (arg == "--state") {
                options.stateDir = value();
            } else if (arg == "--reset") {
                options.reset = true;
            } else if (arg == "--free-ports") {
                freePorts = true;
            } else if (arg == "--port") {
                const std::string option = value();
                const auto eq = option.find('=');
                // Without "=", eq is npos and name becomes the whole text; the check below rejects
                // that before eq + 1 is used.
                const std::string name = option.substr(0, eq);
                bool known = false;
                for (const auto& kind : devserver::serverKinds()) known = known || name == kind.name;
                if (eq == std::string::npos || !known) throw std::invalid_argument("unknown server in --port " + option);
                std::size_t used = 0;
                // stoi stops at the first character that is no digit, so used is compared with the
                // length of the rest: "notes=80x" reads 2 of 3 characters and is refused. Text
                // with no number at all makes stoi itself throw.
                const int port = std::stoi(option.substr(eq + 1), &used);
                if (used != option.size() - eq - 1 || port < 0 || port > 65535)
                    throw std::invalid_argument("bad port in --port " + option);
                options.ports[name] = port;
            } else if (arg == "--focus-socket") {
                options.focusSocket = value();
            } else if (arg == "--demo-password") {
                options.demoPassword = value();
            } else if (arg == "--log") {
                logFile = value();
            } else {
                usage(std::cerr);
                return fail("unknown option " + arg);
            }
        } catch (const std::exception& error) {
            return fail(error.what());
        }
    }
    if (freePorts) {
        // Runs after all options are read and leaves existing entries alone, so a --port wins over
        // --free-ports whichever came first.
        for (const auto& kind : devserver::serverKinds()) options.ports.try_emplace(kind.name, 0);
    }
    if (options.focusSocket.empty()) {
        const auto path = platform::pipe::UnixSocketTransport().socketPath(pipeName);
        if (!path) return fail("ZAVRIKHUB_FOCUS_PIPE is not a local pipe name");
        options.focusSocket = *path;
    }

    // One line at a time from every server thread; never a body, token or password.
    static std::mutex logMutex;
    // Static like the mutex, so the log function needs no captures and both outlive the server
    // threads that write through it.
    static std::ofstream logOut;
    if (!logFile.empty()) {
        // Appends, so earlier runs stay in the file. Opening it before the servers are made means
        // a bad path stops the program before any port is bound.
        logOut.open(logFile, std::ios::app);
        if (!logOut) return fail("cannot write the log file " + logFile.string());
    }
    options.log = [](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::ostream& out = logOut.is_open() ? static_cast<std::ostream&>(logOut) : std::cerr;
        out << line << std::endl;
    };

    // Signals are taken by sigwait below; the server threads inherit the mask. A shell that
    // starts the program in the background may have set them to be ignored.
    for (int stop : {SIGINT, SIGTERM, SIGHUP}) std::signal(stop, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Must come before LocalServers is made. A server thread with these signals unblocked could
    // take one by its default action, which ends the process without running any destructor.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a client that has hung up then returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<devserver::LocalServers> servers;
    try {
        // Passes a copy: the ports and the password in options are read again below.
        servers = std::make_unique<devserver::LocalServers>(options);
    } catch (const testkit::PortInUse& error) {
        std::string name;
        for (const auto& kind : devserver::serverKinds()) {
            const auto port = options.ports.find(kind.name);
            // Looks for the server whose chosen or default port is the one that failed. No match
            // leaves name empty, and the message falls back to general words.
            if ((port != options.ports.end() ? port->second : kind.defaultPort) == error.port()) name = kind.name;
        }
        return fail("cannot serve " + (name.empty() ? std::string("a server") : "the " + name + " server") +
                    ": port " + std::to_string(error.port()) +
                    " is already in use (another zavrik_local_servers?). Stop that program or choose another port "
                    "with --port " +
                    (name.empty() ? std::string("NAME") : name) + "=PORT.");
    } catch (const devserver::SocketInUse& error) {
        return fail(std::string(error.what()) + ". Stop that program or choose another --focus-socket.");
    } catch (const std::exception& error) {
        return fail(std::string("cannot start: ") + error.what());
    }

    std::cout << "Zavrik local servers\n";
    for (const auto& served : servers->origins()) {
        // Pads names to a column of 10: "notes" gets 5 spaces. The cap at 9 keeps at least one
        // space and stops the unsigned subtraction from wrapping on long names.
        std::cout << "  " << served.name << std::string(10 - std::min<std::size_t>(served.name.size(), 9), ' ')
                  << served.origin << '\n';
    }
    std::cout << "  focus-service " << servers->focusSocket() << '\n'
              << "State: " << servers->stateFile().string() << '\n'
              << "Demo account: " << servers->accounts().demo.email << "  password: " << options.demoPassword << '\n'
              << "Without Radar access: " << servers->accounts().noRadar.email << "  password: "
              << options.demoPassword << '\n'
              << "Ready. Ctrl+C stops." << std::endl;

    int signal = 0;
    // Works because the three signals were blocked above; whichever arrives, the program ends the
    // same way.
    sigwait(&stopSignals, &signal);
    // Destroyed by hand, so that "Stopped." appears only once the servers are gone.
    servers.reset();
    std::cout << "Stopped." << std::endl;
    return 0;
}
