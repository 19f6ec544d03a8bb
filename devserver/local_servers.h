#pragma once
// The local stand-ins of every server the workspace talks to, in one process: the four
// account servers with their app data, the identity and update sites, and the blocking
// service on its socket. What they hold is kept in one state file, rewritten after every
// request that may change it. Each request is logged as one line without its body.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit/fake_account_server.h"
#include "testkit/fake_server.h"

namespace devserver {

class LocalFocusService;

// One server of the program: its origin and how its data is kept and first filled.
class Unit {
public:
    virtual ~Unit() = default;
    virtual testkit::FakeServer& http() = 0;
    virtual nlohmann::json save() const { return nullptr; }
    virtual void load(const nlohmann::json&) {}
    virtual void seed() {}
};

struct Accounts {
    testkit::FakeAccountServer::Account demo;
    // Signed in by notes, budget and focus; refused by Radar with "no_access".
    testkit::FakeAccountServer::Account noRadar;
};

// What every unit may need while it is made.
struct UnitContext {
    const Accounts& accounts;
    std::filesystem::path themeFile;  // served as the notes server's "/theme" when present
};

// A row of the server table. Adding a server is one row and one factory.
struct ServerKind {
    const char* name;
    int defaultPort;
    std::unique_ptr<Unit> (*make)(int port, const UnitContext& context);
};

const std::vector<ServerKind>& serverKinds();

class LocalServers {
public:
    struct Options {
        std::filesystem::path stateDir;
        bool reset = false;
        std::map<std::string, int> ports;  // by server name; missing ones use the default
        std::string focusSocket;
        std::string demoPassword;
        std::filesystem::path themeFile;
        std::function<void(const std::string& line)> log;
    };

    // Binds every port and the socket, loads the state (or the sample data) and saves it.
    // Throws testkit::PortInUse, SocketInUse, or std::exception for other failures.
    explicit LocalServers(Options options);
    ~LocalServers();

    struct Served {
        std::string name;
        std::string origin;
    };
    std::vector<Served> origins() const;
    const std::string& focusSocket() const;
    const Accounts& accounts() const { return _accounts; }
    std::filesystem::path stateFile() const { return _stateFile; }

    // The whole state written now.
    void save();

private:
    void logRequest(const std::string& server, const testkit::RecordedRequest& request, int status,
                    std::chrono::microseconds took);

    Options _options;
    Accounts _accounts;
    std::filesystem::path _stateFile;
    std::mutex _saveMutex;
    std::vector<std::pair<std::string, std::unique_ptr<Unit>>> _units;
    std::unique_ptr<LocalFocusService> _service;
};

class SocketInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The path with every segment that could be a secret or an address (one holding "@", or
// longer than 40 characters, like a device token) written as "*"; no query.
std::string loggedPath(const std::string& path);

}  // namespace devserver
