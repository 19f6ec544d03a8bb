// zavrik_local_servers as a separate process: the workspace session signs in against it,
// its data lasts across restarts (the blocking service's too, in the middle of a session),
// --reset brings the sample data back, a port in use stops it with a message, and its log
// holds no secret.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <gtest/gtest.h>

#include "devserver/local_servers.h"
#include "hub/focus/focus_pipe.h"
#include "hub/focus/service_focus_backend.h"
#include "hub/src/apps/app_clients.h"
#include "hub/src/auth/session_manager.h"
#include "platform/pipe/unix_socket_transport.h"
#include "platform/protect/sodium_protector.h"
#include "radar/data/radar_api.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hub::AppAuthState;
using hub::HubApp;
using nlohmann::json;

// Given to the program with --demo-password and sent by signIn for each account, so both sides
// agree. The log test also searches the log and the state file for it.
const std::string kDemoPassword = "Local-Demo-Pass-9";

// A file that cannot be opened reads as "", which holds no secret either. That is why the log test
// also looks for lines that have to be there.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run of the program; stopped (and waited for) when it goes.
class ServersProcess {
public:
    // Only launches the program; nothing is known about it until ready() has read its output. The
    // paths come from the caller, so two runs given the same ones share state, socket and log.
    ServersProcess(const fs::path& stateDir, const fs::path& socket, const fs::path& log,
                   std::vector<std::string> extra = {}) {
        QStringList args{"--state", QString::fromStdString(stateDir.string()), "--focus-socket",
                         QString::fromStdString(socket.string()), "--log", QString::fromStdString(log.string()),
                         "--demo-password", QString::fromStdString(kDemoPassword)};
        for (const auto& arg : extra) args << QString::fromStdString(arg);
        // Servers without a --port of their own take free ports, never the fixed defaults.
        args << "--free-ports";
        _process.start(QStringLiteral(ZAVRIK_LOCAL_SERVERS_PATH), args);
    }

    ~ServersProcess() { stop(); }

    // Waits for "Ready." and reads the origins; false when the program ended first.
    bool ready() {
        // Each round reads the whole lines that have arrived, then checks for an ended program,
        // then waits. Reading comes first so that what a program printed before it ended still
        // reaches the banner.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            // Takes whole lines only, so an origin that has arrived in part is not stored cut
            // short.
            while (_process.canReadLine()) {
                const std::string line = _process.readLine().trimmed().toStdString();
                _banner += line + "\n";
                const auto space = line.find(' ');
                if (space != std::string::npos && line.find("http://127.0.0.1:") != std::string::npos)
                    _origins[line.substr(0, space)] = line.substr(line.rfind(' ') + 1);
                if (line.rfind("Ready.", 0) == 0) return true;
            }
            if (_process.state() == QProcess::NotRunning) return false;
            // No Qt event loop runs here, so this wait is also what lets QProcess take in new
            // output and notice that the program has ended.
            _process.waitForReadyRead(200);
        }
        return false;
    }

    // Exit code once the program ended by itself, within a minute.
    int exitCode() {
        _process.waitForFinished(60000);
        return _process.exitCode();
    }
    // Reading empties the buffer, so a second call gives only what came since. Keep the result if
    // it is needed twice.
    std::string errors() { return _process.readAllStandardError().toStdString(); }

    // May be called again, as the destructor does after a test's own stop(): a program that is not
    // running is left alone. Returning only after the wait matters for restarts, since the next
    // run uses the same state directory and socket.
    void stop() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();  // SIGTERM: the program saves and stops
        // Killing is the last resort after a minute and gives the program no chance to save. The
        // wait below then collects the killed process; after a normal end it has nothing to wait
        // for.
        if (!_process.waitForFinished(60000)) _process.kill();
        _process.waitForFinished(5000);
    }

    std::string origin(const std::string& name) const {
        const auto it = _origins.find(name);
        // A name the banner did not list gets a well-formed fallback, so port() still finds digits
        // to convert and the test fails at its own checks, not on an exception.
        return it != _origins.end() ? it->second : std::string("http://127.0.0.1:9");
    }
    int port(const std::string& name) const { return std::stoi(origin(name).substr(origin(name).rfind(':') + 1)); }
    const std::string& banner() const { return _banner; }

private:
    QProcess _process;
    std::map<std::string, std::string> _origins;
    std::string _banner;
};

// GoogleTest builds a new fixture for each test, so _dir is shared within a test and not between
// tests. All runs started by start() use the same state, socket and log, and all sessions the same
// vault and key, which is what makes a restart inside a test meaningful.
class LocalServers : public ::testing::Test {
protected:
    fs::path stateDir() const { return fs::path(_dir.path()) / "state"; }
    fs::path socket() const { return fs::path(_dir.path()) / "focus.sock"; }
    fs::path log() const { return fs::path(_dir.path()) / "requests.log"; }

    std::unique_ptr<ServersProcess> start(std::vector<std::string> extra = {}) {
        auto process = std::make_unique<ServersProcess>(stateDir(), socket(), log(), std::move(extra));
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed start is
        // recorded here and the process is returned all the same.
        EXPECT_TRUE(process->ready()) << process->banner() << process->errors();
        return process;
    }

    // Takes the origins from the running program. With --free-ports a restart may choose other
    // ports, so a session needs a new config after each start.
    hub::HubConfig config(const ServersProcess& servers) const {
        return hub::HubConfig({servers.origin("notes"), servers.origin("budget"), servers.origin("focus"),
                               servers.origin("radar"), servers.origin("identity"), servers.origin("update")},
                              hub::HubConfig::kDefaultFocusPipe, (fs::path(_dir.path()) / "data").string());
    }

    // The vault file and its key lie at fixed places under _dir, so a second session opens what
    // the first one stored and can begin signed in.
    std::unique_ptr<hub::SessionManager> session(const ServersProcess& servers) {
        auto protector =
            std::make_shared<platform::protect::SodiumProtector>(fs::path(_dir.path()) / "keys" / "me");
        return std::make_unique<hub::SessionManager>(
            config(servers), hub::DeviceInfo{"Test PC", "01J0000000DEV1CE0000000000", "Windows", "0.2.10"},
            std::make_unique<hub::DpapiFileVault>(fs::path(_dir.path()) / "data" / "vault.bin", protector),
            hub::SessionOptions{});
    }

    static hub::SignInResult signIn(hub::SessionManager& session, const std::string& login) {
        return testkit::runTask(session.signIn(login, kDemoPassword), std::chrono::seconds(60));
    }

    // The focus cloud's live block list names, through the workspace's focus client.
    static std::vector<std::string> listNames(hub::SessionManager& session) {
        hub::FocusApi api(session, session.config(), "01J0000000DEV1CE0000000000");
        const json answer = testkit::runTask(api.request("GET", "/sync/blocklists"), std::chrono::seconds(60));
        std::vector<std::string> names;
        // Keeps the order of the answer, which the tests compare, and leaves out rows with a
        // deleted_at.
        for (const auto& row : answer["rows"])
            if (row["deleted_at"].is_null()) names.push_back(row.value("name", ""));
        return names;
    }

    // The ulid is fixed, so a test that wants two added lists needs a second id.
    static void addList(hub::SessionManager& session, const std::string& name) {
        hub::FocusApi api(session, session.config(), "01J0000000DEV1CE0000000000");
        testkit::runTask(api.request("POST", "/sync/blocklists",
                                     json{{"rows", json::array({{{"ulid", "01jf00000000000000000test1"},
                                                                 {"name", name},
                                                                 {"sort_order", 5},
                                                                 {"deleted_at", nullptr}}})}}),
                         std::chrono::seconds(60));
    }

    // The blocking service through the workspace's own pipe client.
    focus::ServiceFocusBackend blockingService() const {
        // The client asks for a Windows pipe name, \\.\pipe\focus.sock, and the transport looks in
        // _dir, so the two together have to lead to the file socket() names. No port is involved,
        // which lets a test keep one client across restarts.
        platform::pipe::UnixSocketOptions options;
        options.runtimeDir = _dir.path();
        auto transport = std::make_shared<platform::pipe::UnixSocketTransport>(options);
        return focus::ServiceFocusBackend(std::make_shared<focus::FocusPipe>(
            R"(\\.\pipe\)" + socket().filename().string(), std::chrono::seconds(30), transport));
    }

    static std::int64_t needsAction(hub::SessionManager& session) {
        hub::HubRadarApiClient client(session, session.config());
        radar::RadarApi api(client);
        const auto page = testkit::runTask(api.feed(radar::FeedList::needsAction), std::chrono::seconds(60));
        // -1 marks an answer without the count, which keeps it apart from a true 0 and fails the
        // comparisons.
        return page.counts && page.counts->needsAction ? *page.counts->needsAction : -1;
    }

    static std::string firstNeedsAction(hub::SessionManager& session) {
        hub::HubRadarApiClient client(session, session.config());
        radar::RadarApi api(client);
        const auto page = testkit::runTask(api.feed(radar::FeedList::needsAction), std::chrono::seconds(60));
        // An empty feed gives "", so callers check for that before they use the id.
        return page.items.empty() ? std::string() : page.items.front().ulid;
    }

    static void acknowledge(hub::SessionManager& session, const std::string& ulid) {
        hub::HubRadarApiClient client(session, session.config());
        radar::RadarApi api(client);
        testkit::runTask(api.acknowledge(ulid), std::chrono::seconds(60));
    }

    // Outlives the programs and sessions, which are locals of the test body and are gone before
    // the fixture is.
    testkit::TempDir _dir;
};

// Four runs over one state directory: change the data, restart while signed in, restart after a
// sign-out, then start with --reset. The count of open items links them: with 8 at first, it is 7
// after the acknowledgement, still 7 after both restarts, and 8 again after the reset.
TEST_F(LocalServers, TheDemoAccountSignsInAndWhatChangedLastsAcrossASignOutAndARestart) {
    auto servers = start();
    EXPECT_NE(servers->banner().find("demo@zavrik.local"), std::string::npos) << "the banner names the demo account";
    {
        auto workspace = session(*servers);
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*workspace, "demo@zavrik.local")));
        for (HubApp app : hub::kHubApps) EXPECT_EQ(workspace->state(app), AppAuthState::signedIn) << hub::name(app);

        // Sample data on first start.
        EXPECT_EQ(listNames(*workspace), (std::vector<std::string>{"Distractions", "Shopping"}));
        const auto open = needsAction(*workspace);
        // Just a lower bound on the sample data; the later checks compare with this value, so the
        // sample may grow.
        EXPECT_GT(open, 5);

        // Changes made through the workspace's own clients.
        addList(*workspace, "Evenings");
        const std::string item = firstNeedsAction(*workspace);
        ASSERT_FALSE(item.empty());
        acknowledge(*workspace, item);
        EXPECT_EQ(needsAction(*workspace), open - 1);

        // Still signed in when the servers restart: the stored tokens keep working.
        servers->stop();
        // The new program starts before the assignment destroys the old object, so the stop()
        // above is needed: without it both would want the same socket.
        servers = start();
        // A new session, built on the new origins, that signs in nowhere: its tokens can only come
        // from the vault the first session wrote.
        auto again = session(*servers);
        EXPECT_EQ(again->state(HubApp::radar), AppAuthState::signedIn);
        EXPECT_EQ(needsAction(*again), open - 1) << "the stored radar token works after the restart";
        testkit::runTask(again->signOut(), std::chrono::seconds(60));
        EXPECT_FALSE(again->isSignedIn());
        workspace.reset();
    }

    servers->stop();
    servers = start();
    auto workspace = session(*servers);
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*workspace, "demo@zavrik.local")));
    // "Evenings" was added two runs ago, so it has been saved and loaded twice by now.
    EXPECT_EQ(listNames(*workspace), (std::vector<std::string>{"Distractions", "Shopping", "Evenings"}));
    const auto open = needsAction(*workspace);
    EXPECT_NE(firstNeedsAction(*workspace), std::string()) << "the feed is still there";
    servers->stop();
    // stop() has waited for the program to end, so no save can still be under way when the files
    // are checked.
    EXPECT_TRUE(fs::exists(stateDir() / "state.json"));
    EXPECT_FALSE(fs::exists(stateDir() / "state.json.tmp")) << "the state file is written by rename";

    // --reset: the sample data again, and the acknowledged item back in Needs action.
    servers = start({"--reset"});
    auto fresh = session(*servers);
    // The vault still holds the tokens from before the reset, so they are given up first and the
    // sign-in below starts afresh. It uses the short login "demo", which has to work like the full
    // address.
    testkit::runTask(fresh->signOut(), std::chrono::seconds(60));
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*fresh, "demo")));
    EXPECT_EQ(listNames(*fresh), (std::vector<std::string>{"Distractions", "Shopping"}));
    // This `open` was read after the acknowledgement, so one more is the count of the very first
    // start.
    EXPECT_EQ(needsAction(*fresh), open + 1);
}

// Quitting the workspace stops the servers; the next start must find Focus as it was left:
// signed in, with its lists and schedules, and the session that was running still running.
TEST_F(LocalServers, TheBlockingServiceKeepsItsSignInListsSchedulesAndRunningSessionAcrossARestart) {
    using testkit::runTask;
    auto servers = start();
    auto service = blockingService();
    EXPECT_FALSE(runTask(service.account()).signedIn) << "the sample data starts signed out";
    runTask(service.setSession(
        {{"email", "demo@zavrik.local"}, {"access_token", "access-1"}, {"refresh_token", "refresh-1"}}));
    // The sample's weekday work hours would start a session of their own at those times.
    for (const auto& schedule : runTask(service.schedules())) runTask(service.saveSchedule(schedule.copyWith(false)));
    // The count of two sessions further down holds only if none is running yet.
    ASSERT_FALSE(runTask(service.status()).focusing);
    runTask(service.createList("Deep work"));
    // The id is looked up by name, as the later calls take ids.
    std::string list;
    for (const auto& row : runTask(service.lists()))
        if (row.name == "Deep work") list = row.id;
    ASSERT_FALSE(list.empty());
    runTask(service.addItem(list, "example.org"));
    runTask(service.startSession({list}, 50, false));
    // A schedule whose window is open now starts a second session when the status is read.
    const auto now = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
    // Minutes since midnight UTC, split into hours and minutes: 09:30 is 570, and 570 / 60 = 9,
    // 570 % 60 = 30.
    const auto clock = [](std::chrono::system_clock::time_point at) {
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(at - std::chrono::floor<std::chrono::days>(at)).count();
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
        return std::string(text);
    };
    focus::FocusSchedule evenings;
    evenings.name = "Around now";
    // All seven days, so the test does not depend on the weekday it runs on.
    evenings.daysOfWeek = {1, 2, 3, 4, 5, 6, 7};
    // Near midnight the window wraps: at 23:10 it runs from 21:10 to 01:10, with an end earlier
    // than its start.
    evenings.startTime = clock(now - std::chrono::hours(2));
    evenings.endTime = clock(now + std::chrono::hours(2));
    evenings.blocklistIds = {list};
    runTask(service.saveSchedule(evenings));
    // Reading the status is what starts the scheduled session, so this comes before the snapshots
    // and the restart. The two sessions are the quick one and the scheduled one.
    const focus::FocusStatus before = runTask(service.status());
    ASSERT_TRUE(before.focusing);
    ASSERT_EQ(before.sessions.size(), 2u);
    const auto schedulesBefore = runTask(service.schedules());
    const auto listsBefore = runTask(service.lists());

    servers->stop();
    servers = start();
    const focus::ServiceAccount account = runTask(service.account());
    EXPECT_TRUE(account.signedIn) << "the sign-in was forgotten";
    EXPECT_EQ(account.email, "demo@zavrik.local");
    const focus::FocusStatus after = runTask(service.status());
    EXPECT_TRUE(after.focusing) << "the running session was forgotten";
    // Fatal, because the loop indexes `before` by the size of `after`.
    ASSERT_EQ(after.sessions.size(), before.sessions.size());
    for (std::size_t i = 0; i < after.sessions.size(); ++i) {
        // The same id and times show that the sessions were carried over; one started anew by its
        // schedule would differ.
        EXPECT_EQ(after.sessions[i].id, before.sessions[i].id);
        EXPECT_EQ(after.sessions[i].startedAt, before.sessions[i].startedAt);
        EXPECT_EQ(after.sessions[i].endsAt, before.sessions[i].endsAt);
        EXPECT_EQ(after.sessions[i].blocklistIds, before.sessions[i].blocklistIds);
    }
    EXPECT_EQ(runTask(service.lists()), listsBefore);
    EXPECT_EQ(runTask(service.schedules()), schedulesBefore);

    // Stopped after the restart, the quick session stays stopped through the next one.
    const std::string quick = before.sessions[0].source == "quick" ? before.sessions[0].id : before.sessions[1].id;
    runTask(service.stopSession(quick));
    servers->stop();
    servers = start();
    const focus::FocusStatus last = runTask(service.status());
    // Reading the status after this restart must not bring the stopped session back; the scheduled
    // one goes on, as its window is still open.
    ASSERT_EQ(last.sessions.size(), 1u);
    EXPECT_EQ(last.sessions[0].source, "schedule");
    const auto history = runTask(service.history());
    ASSERT_FALSE(history.empty());
    // The session stopped last comes first in the history.
    EXPECT_EQ(history.front().id, quick);
    EXPECT_EQ(history.front().endReason, "stopped");
}

TEST_F(LocalServers, APortInUseStopsTheSecondProgramWithAMessage) {
    auto first = start();
    const int taken = first->port("radar");

    // A directory of its own, so the second program clashes with the first over the radar port and
    // nothing else.
    testkit::TempDir other;
    ServersProcess second(fs::path(other.path()) / "state", fs::path(other.path()) / "focus.sock",
                          fs::path(other.path()) / "log", {"--port", "radar=" + std::to_string(taken)});
    EXPECT_FALSE(second.ready());
    EXPECT_EQ(second.exitCode(), 1);
    const std::string message = second.errors();
    EXPECT_NE(message.find("port " + std::to_string(taken) + " is already in use"), std::string::npos) << message;
    EXPECT_NE(message.find("radar"), std::string::npos) << message;

    // The same socket as a running program: refused too, and the first one keeps it.
    ServersProcess third(fs::path(other.path()) / "state", socket(), fs::path(other.path()) / "log");
    EXPECT_FALSE(third.ready());
    EXPECT_EQ(third.exitCode(), 1);
    EXPECT_NE(third.errors().find("already served"), std::string::npos);
    // The refused program must not remove the socket file as it ends, since the first one is still
    // serving on it.
    EXPECT_TRUE(fs::exists(socket()));
}

TEST_F(LocalServers, TheLogHasOneLinePerRequestAndNoSecret) {
    auto servers = start();
    std::vector<std::string> secrets{kDemoPassword, "demo@zavrik.local", "noradar@zavrik.local"};
    {
        auto workspace = session(*servers);
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*workspace, "demo@zavrik.local")));
        for (HubApp app : hub::kHubApps) {
            // Read while signed in, before the sign-out below, so that there are tokens to search
            // for.
            const auto tokens = workspace->tokens(app);
            ASSERT_TRUE(tokens.has_value());
            secrets.push_back(tokens->access);
            secrets.push_back(tokens->refresh);
        }
        addList(*workspace, "Secret list name");
        secrets.push_back("Secret list name");
        testkit::runTask(workspace->signOut(), std::chrono::seconds(60));

        // The second account: signed in everywhere but Radar, which says "no_access".
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*workspace, "noradar@zavrik.local")));
        EXPECT_EQ(workspace->state(HubApp::notes), AppAuthState::signedIn);
        EXPECT_EQ(workspace->state(HubApp::radar), AppAuthState::noAccess);
    }
    // Stopped before the files are read, so the log and the state are complete.
    servers->stop();

    const std::string text = slurp(log());
    // A line holds the server, the method, the path and the status. These three also prove that
    // the log was filled, as an empty one would pass the searches for secrets.
    EXPECT_NE(text.find("notes POST /api/v1/auth/login 200"), std::string::npos) << text;
    EXPECT_NE(text.find("radar POST /api/v1/auth/login 403"), std::string::npos) << text;
    EXPECT_NE(text.find("focus POST /api/v1/sync/blocklists 200"), std::string::npos) << text;
    for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << "in the log: " << secret;
    EXPECT_EQ(text.find('@'), std::string::npos) << "no e-mail address";
    EXPECT_EQ(text.find("Bearer"), std::string::npos);
    // The state file keeps digests of the tokens, never the tokens.
    const std::string state = slurp(stateDir() / "state.json");
    for (const auto& secret : secrets) {
        // The list name is user data that has to survive a restart, so the state file may hold it;
        // only the log may not.
        if (secret != "Secret list name") {
            EXPECT_EQ(state.find(secret), std::string::npos) << "in the state: " << secret;
        }
    }
}

// Ordinary segments and item ids stay readable, while a very long segment or one with an @ becomes
// *. The query is dropped whole, and the segments after a masked one are kept.
TEST(LoggedPath, SegmentsThatMayBeSecretsAreMasked) {
    const struct {
        std::string path;
        std::string logged;
    } cases[] = {
        {"/api/v1/feed", "/api/v1/feed"},
        {"/api/v1/items/01JRADAR000000000000000012/seen", "/api/v1/items/01JRADAR000000000000000012/seen"},
        {"/api/v1/devices/" + std::string(60, 'x'), "/api/v1/devices/*"},
        {"/api/v1/users/ana@example.com/x", "/api/v1/users/*/x"},
        {"/api/v1/feed?cursor=c2", "/api/v1/feed"},
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(devserver::loggedPath(c.path), c.logged) << c.path;
}

}  // namespace
