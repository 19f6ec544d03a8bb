/*
 * Gives session tests one fake account server per app, a vault in a temporary folder and a clock
 * they can move. Tests change origins or server answers first and then call makeSession, which
 * builds a SessionManager from the current configuration. Qt's log is captured from the end of
 * SetUp to the start of TearDown, which then searches it for passwords and issued tokens. A
 * derived fixture that overrides either method has to call this one too.
 */
#pragma once
// Four fake account servers, a temporary data directory, a controllable clock and a
// capture of every log line, for the session tests. Every test ends by checking that
// no token or password issued or typed during it reached the log.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QtGlobal>
#include <gtest/gtest.h>

#include "hub/src/auth/session_manager.h"
#include "platform/protect/sodium_protector.h"
#include "testkit/file_bytes.h"
#include "testkit/fake_account_server.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace session_test {

namespace fs = std::filesystem;
using hub::AppAuthState;
using hub::HubApp;
using Endpoint = testkit::FakeAccountServer::Endpoint;
using Account = testkit::FakeAccountServer::Account;

inline const std::string kPassword = "Correct-Horse-7!";
inline const std::string kWrongPassword = "Wrong-Battery-3?";

// Every message Qt hands out while a test runs.
class LogCapture {
public:
    // Returns a copy made under the lock, so the caller can go through it while other threads
    // still log.
    static std::vector<std::string> lines() {
        std::lock_guard lock(mutex());
        return store();
    }
    // Calls to start and stop must alternate. A second start would store this class's own handler
    // as the previous one, and handle would then call itself without end.
    static void start() {
        {
            std::lock_guard lock(mutex());
            store().clear();
        }
        previous() = qInstallMessageHandler(&LogCapture::handle);
    }
    static void stop() { qInstallMessageHandler(previous()); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        {
            std::lock_guard lock(mutex());
            store().push_back(message.toStdString());
        }
        // Passes the message on after the lock is released. A previous handler that logs something
        // itself would otherwise block on the same mutex. Passing it on also keeps the output
        // visible during the test.
        if (previous()) previous()(type, context, message);
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> s;
        return s;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler p = nullptr;
        return p;
    }
};

using testkit::slurp;

class SessionFixture : public ::testing::Test {
protected:
    // The same person with the same password is added to each server, so one set of credentials
    // can sign in to all the apps.
    const Account ana{"01UPL5E0A7N6U8R4U4L1R2C2TY", "ana.lima@example.com", "ana", "Ana Lima", kPassword, "EUR"};

    void SetUp() override {
        for (HubApp app : hub::kHubApps) {
            auto server = std::make_unique<testkit::FakeAccountServer>(std::string(hub::name(app)));
            server->addAccount(ana);
            // Held by pointer because tests keep references from server() while the map is filled
            // and used.
            _servers.emplace(app, std::move(server));
        }
        LogCapture::start();
    }

    void TearDown() override {
        // Capturing ends before the search, so messages from the checks below are not searched
        // themselves.
        LogCapture::stop();
        std::vector<std::string> secrets{kPassword, kWrongPassword};
        for (const auto& [app, server] : _servers) {
            // Includes tokens that were replaced by a later refresh, as far as the server lists
            // them as issued, not just those in use at the end.
            for (const auto& token : server->issuedTokens()) secrets.push_back(token);
        }
        for (const auto& line : LogCapture::lines()) {
            for (const auto& secret : secrets) {
                // An expectation rather than an assertion, so one run reports each leaking line
                // and not just the first.
                EXPECT_EQ(line.find(secret), std::string::npos) << "a secret reached the log: " << line;
            }
        }
    }

    testkit::FakeAccountServer& server(HubApp app) { return *_servers.at(app); }

    // Every server back to its default answers and origin.
    void clearScripts() {
        for (const auto& [app, server] : _servers) {
            for (Endpoint e : {Endpoint::login, Endpoint::refresh, Endpoint::logout}) server->clearScript(e);
        }
        // Undoes makeUnreachable and useOrigin, so config() returns to the fixture's own servers.
        _origins.clear();
    }

    // The pipe the configuration names for the local blocking service.
    std::string focusPipe = hub::HubConfig::kDefaultFocusPipe;

    // Points the app at a port where nothing listens.
    void makeUnreachable(HubApp app) { _origins[app] = testkit::FakeAccountServer::unreachableOrigin(); }
    // Points the app at another server (one that serves more than the sign-in).
    void useOrigin(HubApp app, std::string origin) { _origins[app] = std::move(origin); }

    // Origins are looked up at the time of the call. An app with an entry in _origins gets that
    // address and the others their own fake server, so overrides must be set before makeSession.
    hub::HubConfig config() {
        const auto origin = [&](HubApp app) {
            const auto it = _origins.find(app);
            return it != _origins.end() ? it->second : server(app).origin();
        };
        return hub::HubConfig({origin(HubApp::notes), origin(HubApp::budget), origin(HubApp::focus),
                               origin(HubApp::radar), "http://127.0.0.1:9", "http://127.0.0.1:9"},
                              focusPipe, dataDir().string());
    }

    fs::path dataDir() const { return fs::path(_dir.path()) / "data"; }
    fs::path vaultFile() const { return dataDir() / "vault.bin"; }

    // Each user name gets a key folder of its own, while the vault file stays the same. A session
    // made for another user therefore meets the first user's vault with different keys.
    std::shared_ptr<platform::protect::SodiumProtector> protector(const std::string& user = "me") const {
        return std::make_shared<platform::protect::SodiumProtector>(fs::path(_dir.path()) / "keys" / user);
    }

    hub::DeviceInfo device() const { return {"Test PC", "01J0000000DEV1CE0000000000", "Windows", "0.2.10"}; }

    std::unique_ptr<hub::SessionManager> makeSession(hub::SessionOptions options = {},
                                                     const std::string& user = "me") {
        if (!options.clock) {
            // Reads the fixture's fields at each call, so freezing or advancing also affects
            // sessions that already exist. It captures the fixture, so a session must not outlive
            // it. A clock passed in by the test is kept, and the two clock helpers then have no
            // effect on it.
            options.clock = [this] { return _frozen ? *_frozen : std::chrono::system_clock::now() + _offset; };
        }
        return std::make_unique<hub::SessionManager>(
            config(), device(), std::make_unique<hub::DpapiFileVault>(vaultFile(), protector(user)), options);
    }

    // The session's clock: stands at `at`, or runs with an offset.
    void freezeClockAt(std::chrono::system_clock::time_point at) { _frozen = at; }
    void advanceClock(std::chrono::seconds by) {
        // A frozen clock is moved itself and stays frozen. A running one gets a larger offset, so
        // two steps of 60 seconds put it 120 seconds ahead of real time. Freezing later ignores
        // that offset.
        if (_frozen) {
            *_frozen += by;
        } else {
            _offset += by;
        }
    }

    hub::SignInResult signIn(hub::SessionManager& session, std::string identifier = "ana.lima@example.com",
                             std::string password = kPassword) {
        return testkit::runTask(session.signIn(std::move(identifier), std::move(password)));
    }

    // Signs in with every server accepting; fails the test otherwise.
    void signInAll(hub::SessionManager& session) {
        // A failed assertion ends this helper but not the calling test, which goes on unless it
        // checks for the failure itself.
        const auto result = signIn(session);
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result));
        for (HubApp app : hub::kHubApps) ASSERT_EQ(session.state(app), AppAuthState::signedIn);
    }

    static std::string failureMessage(const hub::SignInResult& result) {
        // A success yields a fixed text instead of a message, so comparing it with an expected
        // error fails readably rather than reading a missing value.
        const auto* failed = std::get_if<hub::SignInFailed>(&result);
        return failed ? failed->message : std::string("(signed in)");
    }

private:
    // Declared first and so destroyed last, after the servers and the other members below.
    testkit::TempDir _dir;
    std::map<HubApp, std::unique_ptr<testkit::FakeAccountServer>> _servers;
    std::map<HubApp, std::string> _origins;
    // Empty means the clock runs. Once set, it takes precedence over _offset.
    std::optional<std::chrono::system_clock::time_point> _frozen;
    std::chrono::seconds _offset{0};
};

}  // namespace session_test
