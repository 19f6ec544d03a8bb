// The budget and notes servers of zavrik_local_servers, run as a separate process and
// reached by the apps' own sync: the demo account pulls the sample data, what a client
// pushes is still there after a restart, and --reset brings the sample data back.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "budget/data/local/app_database.h"
#include "budget/data/remote/api_client.h"
#include "budget/data/sync/shared_sync_service.h"
#include "budget/data/sync/sync_service.h"
#include "hub/src/auth/session_manager.h"
#include "notes/data/app_database.h"
#include "notes/data/remote/api_client.h"
#include "notes/data/sync/sync_service.h"
#include "platform/protect/sodium_protector.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hub::HubApp;

// Handed to the program as its demo password and typed again by signIn(), so both sides must use
// this one value.
const std::string kPassword = "Local-Demo-Pass-9";
// Serves as the user's id in both hand-built sessions and in the notes sync, because signIn()
// brings back tokens only.
const std::string kDemoUlid = "01JDEM0000000000000000000A";
// The time limit passed to runTask for the sign-in, each sync and each push.
constexpr auto kBound = std::chrono::seconds(60);

// Keeps a client's session in memory behind the app's own store interface. It is a template
// because the notes and budget clients each expect their own store and session types. The session
// is public so that a helper can fill it in before the client first reads it.
template <class Store, class Session, class User>
class MemoryStore : public Store {
public:
    std::optional<Session> session;
    // Gives out a copy, so the stored session stays for later reads; after clear() the result is
    // an empty optional.
    QCoro::Task<std::optional<Session>> read() override {
        std::optional<Session> copy = session;
        co_return copy;
    }
    QCoro::Task<> write(Session s) override {
        session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() override {
        session.reset();
        co_return;
    }
};

// One run of the program on free ports; stopped (SIGTERM, so it saves) when it goes.
class Servers {
public:
    // Starts the program and reads its output until a line begins with "Ready.", the process ends
    // or a minute passes. It reports no failure itself, so a test has to check ready() before
    // using an origin. The state path depends on dir alone, which is how a second instance with
    // the same dir finds what the first one saved.
    Servers(const fs::path& dir, bool reset) {
        QStringList args{"--state", QString::fromStdString((dir / "state").string()), "--focus-socket",
                         QString::fromStdString((dir / "focus.sock").string()), "--log",
                         QString::fromStdString((dir / "requests.log").string()), "--demo-password",
                         QString::fromStdString(kPassword), "--free-ports"};
        if (reset) args << "--reset";
        _process.start(QStringLiteral(ZAVRIK_LOCAL_SERVERS_PATH), args);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000 && !_ready) {
            // canReadLine() is true only for a whole line, so an address that has half arrived is
            // not parsed.
            while (_process.canReadLine()) {
                const std::string line = _process.readLine().trimmed().toStdString();
                const auto space = line.find(' ');
                if (space != std::string::npos && line.find("http://127.0.0.1:") != std::string::npos)
                    _origins[line.substr(0, space)] = line.substr(line.rfind(' ') + 1);
                if (line.rfind("Ready.", 0) == 0) _ready = true;
            }
            // Ends the wait at once when the program could not start or has exited. It comes after
            // the reading loop, so lines already buffered are still taken in.
            if (_process.state() == QProcess::NotRunning) break;
            // No event loop runs here, so this wait is what lets QProcess take in new output and
            // notice an exit. The short limit brings the loop back to its own time check.
            if (!_ready) _process.waitForReadyRead(200);
        }
    }
    // Blocks until the process is gone, so a following instance does not open the same state while
    // this one is still saving. It is killed only if it has not finished a minute after the
    // request to stop.
    ~Servers() {
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        if (!_process.waitForFinished(60000)) _process.kill();
        _process.waitForFinished(5000);
    }
    bool ready() const { return _ready; }
    // A name the program did not print gives a fixed loopback origin instead of an exception.
    std::string origin(const std::string& name) const {
        const auto it = _origins.find(name);
        return it != _origins.end() ? it->second : std::string("http://127.0.0.1:9");
    }

private:
    QProcess _process;
    std::map<std::string, std::string> _origins;
    bool _ready = false;
};

// Returns the first column of the first row as an integer, with `values` bound as text to the
// question marks in order. Opening read-only means a missing database file throws instead of being
// created empty.
std::int64_t count(const fs::path& file, const std::string& sql, const std::vector<std::string>& values = {}) {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    SQLite::Statement statement(db, sql);
    // SQLite numbers its parameters from 1, so values[0] goes to the first question mark.
    for (std::size_t i = 0; i < values.size(); ++i) statement.bind(static_cast<int>(i + 1), values[i]);
    statement.executeStep();
    // SUM over no rows still yields one row, holding NULL; it is read as 0, so a day without
    // expenses counts as nothing spent.
    return statement.getColumn(0).isNull() ? 0 : statement.getColumn(0).getInt64();
}

// Today's local midnight and the next one, in UTC: the app stores a day as an instant, so
// the sum is taken over the local day the way Home takes it.
std::pair<std::string, std::string> todayInUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Takes the day by value, so clearing its time leaves the caller's copy alone. In a zone two
    // hours ahead of UTC, 9 March 2026 becomes "2026-03-08T22:00:00Z".
    const auto utcText = [](std::tm day) {
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        // Lets mktime work out whether daylight saving applies at that midnight. The flag copied
        // from the current moment may be wrong for it on a day when the clocks change.
        day.tm_isdst = -1;
        const std::time_t midnight = std::mktime(&day);
        std::tm utc{};
        gmtime_r(&midnight, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return std::string(text);
    };
    std::tm tomorrow = local;
    // mktime normalises a day past the end of the month, so 31 January plus one becomes 1
    // February. Stepping the calendar day rather than adding 24 hours also keeps the bound at
    // midnight when a day has 23 or 25 hours.
    tomorrow.tm_mday += 1;
    return {utcText(local), utcText(tomorrow)};
}

// The local date, such as "2026-03-09". It is the same local day that todayInUtc() bounds, so a
// transaction pushed with it falls into spentTodayMinor.
std::string today() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Leads from running servers to comparable numbers: signIn() gets tokens, notesApi() and
// budgetApi() build clients from them, and pull() syncs into new files and counts the rows.
class BudgetNotesServers : public ::testing::Test {
protected:
    // What the demo account holds once each app's sync has run into fresh databases.
    struct Pulled {
        // openDue counts tasks with a due date that are not completed, so a finished task with a
        // due date is left out.
        std::int64_t notes = 0, checklistNotes = 0, lists = 0, tasks = 0, openDue = 0, reminders = 0;
        // spentTodayMinor is in cents and covers euro expenses of the local day only.
        std::int64_t folios = 0, categories = 0, transactions = 0, spentTodayMinor = 0, groups = 0, members = 0,
                     expenses = 0, settlements = 0;
        // Found by the exact text the test pushes: 1 when the row came back once, 0 when it is
        // absent.
        std::int64_t pushedNote = 0, pushedTransaction = 0;
    };

    // signIn() fills all four or, when either app has no tokens, leaves all four empty.
    struct Tokens {
        std::string notesAccess, notesRefresh, budgetAccess, budgetRefresh;
    };

    // Signs the demo account in through the workspace session and keeps its tokens.
    Tokens signIn(const Servers& servers) {
        // The origins come from what this instance printed, because the ports can differ from one
        // start to the next.
        const hub::HubConfig config({servers.origin("notes"), servers.origin("budget"), servers.origin("focus"),
                                     servers.origin("radar"), servers.origin("identity"), servers.origin("update")},
                                    hub::HubConfig::kDefaultFocusPipe, (dir() / "data").string());
        // The keys and the vault sit at the same paths in the test's directory for each sign-in,
        // including the one after --reset.
        auto protector = std::make_shared<platform::protect::SodiumProtector>(dir() / "keys" / "me");
        hub::SessionManager session(
            config, hub::DeviceInfo{"Test PC", "01J0000000DEV1CE0000000000", "Windows", "0.2.10"},
            std::make_unique<hub::DpapiFileVault>(dir() / "data" / "vault.bin", protector), hub::SessionOptions{});
        const auto result = testkit::runTask(session.signIn("demo@zavrik.local", kPassword), kBound);
        // A fatal gtest assertion cannot be used in a function that returns a value, so a failed
        // sign-in is recorded here and the empty tokens below let the caller stop.
        EXPECT_TRUE(std::holds_alternative<hub::SignInOk>(result));
        const auto notes = session.tokens(HubApp::notes);
        const auto budget = session.tokens(HubApp::budget);
        if (!notes || !budget) return {};
        return {notes->access, notes->refresh, budget->access, budget->refresh};
    }

    // Each call builds a new client with its own store, so whatever a client writes to its session
    // does not reach `tokens` or another client.
    std::shared_ptr<notes::ApiClient> notesApi(const Servers& servers, const Tokens& tokens) {
        auto store = std::make_shared<MemoryStore<notes::TokenStore, notes::StoredSession, notes::AuthUser>>();
        store->session = notes::StoredSession{tokens.notesAccess, tokens.notesRefresh,
                                              notes::AuthUser::fromJson(notes::Json{{"ulid", kDemoUlid}})};
        return std::make_shared<notes::ApiClient>([] {}, store, servers.origin("notes") + "/api/v1");
    }

    // Does for the budget app what notesApi() does for notes, with that app's own session and JSON
    // types.
    std::shared_ptr<budget::ApiClient> budgetApi(const Servers& servers, const Tokens& tokens) {
        auto store = std::make_shared<MemoryStore<budget::TokenStore, budget::StoredSession, budget::AuthUser>>();
        store->session = budget::StoredSession{tokens.budgetAccess, tokens.budgetRefresh,
                                               budget::AuthUser::fromJson(platform::http::Json{{"ulid", kDemoUlid}})};
        return std::make_shared<budget::ApiClient>(store, [] {}, servers.origin("budget") + "/api/v1");
    }

    // Runs both apps' sync into new database files named after `round`.
    Pulled pull(const Servers& servers, const Tokens& tokens, const std::string& round) {
        Pulled out;
        // A round name must not be used twice in a test: the counts assume a file that held
        // nothing before this sync.
        const fs::path notesFile = dir() / (round + "-notes.sqlite");
        const fs::path budgetFile = dir() / (round + "-budget.sqlite");
        {
            // The block closes this database before count() opens the file on its own connection.
            auto db = std::make_shared<notes::AppDatabase>(notesFile.string());
            // Starting without a cursor asks for everything rather than for changes since an
            // earlier sync. It is declared before the service, whose callbacks refer to it, and so
            // outlives it.
            std::optional<std::string> cursor;
            notes::SyncService sync(
                db, notesApi(servers, tokens),
                [&]() -> QCoro::Task<std::optional<std::string>> {
                    std::optional<std::string> copy = cursor;
                    co_return copy;
                },
                [&](std::string text) -> QCoro::Task<> {
                    cursor = std::move(text);
                    co_return;
                },
                [] { return kDemoUlid; });
            const auto report = testkit::runTask(sync.sync(), kBound);
            EXPECT_TRUE(report.rejected.empty());
        }
        {
            budget::AppDatabase db(budgetFile.string());
            auto api = budgetApi(servers, tokens);
            // The ledger and the shared groups keep separate cursors, so the progress of one sync
            // cannot make the other skip rows.
            std::optional<std::string> ledgerCursor, sharedCursor;
            // The returned callback captures the pointer by value, since the parameter is gone
            // once this lambda returns. The optional it points to must outlive the service.
            const auto reader = [](std::optional<std::string>* slot) -> budget::CursorReader {
                return [slot]() -> QCoro::Task<std::optional<std::string>> {
                    std::optional<std::string> copy = *slot;
                    co_return copy;
                };
            };
            const auto writer = [](std::optional<std::string>* slot) -> budget::CursorWriter {
                return [slot](std::string text) -> QCoro::Task<> {
                    *slot = std::move(text);
                    co_return;
                };
            };
            budget::SyncService ledger([](const std::string&) {}, db, api, reader(&ledgerCursor), writer(&ledgerCursor));
            testkit::runTask(ledger.sync("EUR"), kBound);
            budget::SharedSyncService shared(db, api, reader(&sharedCursor), writer(&sharedCursor));
            testkit::runTask(shared.sync(), kBound);
        }
        out.notes = count(notesFile, "SELECT COUNT(*) FROM notes WHERE deleted_at IS NULL");
        // Looks for the quoted word "checklist" in the stored body text, so a note that merely
        // uses the word without quotes is not counted.
        out.checklistNotes = count(notesFile, "SELECT COUNT(*) FROM notes WHERE body LIKE '%\"checklist\"%'");
        out.lists = count(notesFile, "SELECT COUNT(*) FROM task_lists WHERE deleted_at IS NULL");
        out.tasks = count(notesFile, "SELECT COUNT(*) FROM tasks WHERE deleted_at IS NULL");
        out.openDue = count(notesFile, "SELECT COUNT(*) FROM tasks WHERE completed_at IS NULL AND due_at IS NOT NULL");
        out.reminders = count(notesFile, "SELECT COUNT(*) FROM tasks WHERE reminder_at IS NOT NULL");
        out.pushedNote = count(notesFile, "SELECT COUNT(*) FROM notes WHERE title = 'Pushed before the restart'");
        // Counting by name ignores accounts called anything else, while a sample account stored
        // twice would still raise the result above 3.
        out.folios = count(budgetFile, "SELECT COUNT(*) FROM accounts WHERE name IN ('Checking', 'Cash', 'Savings')");
        out.categories = count(budgetFile, "SELECT COUNT(*) FROM categories WHERE name IN ('Groceries', 'Salary')");
        out.transactions = count(budgetFile, "SELECT COUNT(*) FROM transactions WHERE deleted_at IS NULL");
        const auto [dayStart, dayEnd] = todayInUtc();
        // julianday() turns both sides into numbers, so the comparison is between instants and not
        // between differently written timestamps. The start is included and the next midnight is
        // not, so an expense at midnight belongs to one day only.
        out.spentTodayMinor = count(budgetFile, "SELECT SUM(amount_minor) FROM transactions WHERE type = 'expense' "
                                                "AND currency = 'EUR' AND deleted_at IS NULL "
                                                "AND julianday(occurred_on) >= julianday(?) "
                                                "AND julianday(occurred_on) < julianday(?)",
                                    {dayStart, dayEnd});
        out.pushedTransaction = count(budgetFile, "SELECT COUNT(*) FROM transactions WHERE note = 'Pushed before the restart'");
        out.groups = count(budgetFile, "SELECT COUNT(*) FROM shared_groups WHERE name = 'Home'");
        out.members = count(budgetFile, "SELECT COUNT(*) FROM shared_members");
        out.expenses = count(budgetFile, "SELECT COUNT(*) FROM shared_expenses");
        out.settlements = count(budgetFile, "SELECT COUNT(*) FROM shared_settlements");
        return out;
    }

    fs::path dir() const { return fs::path(_dir.path()); }
    // As a fixture member it outlives the `servers` of the test body, so the directory is still
    // held while the last process stops and saves.
    testkit::TempDir _dir;
};

TEST_F(BudgetNotesServers, TheDemoAccountPullsTheSampleDataAndWhatItPushedOutlivesARestartUntilAReset) {
    // An optional lets the test end one process and start the next at a chosen point, since
    // reset() runs the destructor and its wait.
    std::optional<Servers> servers;
    servers.emplace(dir(), false);
    ASSERT_TRUE(servers->ready());
    const Tokens tokens = signIn(*servers);
    ASSERT_FALSE(tokens.notesAccess.empty());

    const Pulled sample = pull(*servers, tokens, "first");
    EXPECT_EQ(sample.notes, 4);
    EXPECT_EQ(sample.checklistNotes, 1);
    EXPECT_EQ(sample.lists, 3);
    EXPECT_EQ(sample.tasks, 7);
    EXPECT_EQ(sample.openDue, 3) << "overdue, due today and due in three days";
    EXPECT_EQ(sample.reminders, 2);
    EXPECT_EQ(sample.folios, 3);
    EXPECT_EQ(sample.categories, 2);
    // Only a lower bound is fixed here; the later rounds are compared exactly with the count found
    // in this one.
    EXPECT_GE(sample.transactions, 17) << "a month of the sample transactions";
    // 3.80 and 42.15 euros, together 4595 cents.
    EXPECT_EQ(sample.spentTodayMinor, 380 + 4215) << "today's two expenses";
    EXPECT_EQ(sample.groups, 1);
    EXPECT_EQ(sample.members, 2);
    EXPECT_EQ(sample.expenses, 4);
    EXPECT_EQ(sample.settlements, 1);

    // A client pushes a note and a transaction the way the apps' clients send them.
    auto notes = notesApi(*servers, tokens);
    // Posted straight to the server and not through a local database, so a later pull can find the
    // note only if the server kept it.
    const auto note = testkit::runTask(
        notes->http().post("/notes", notes::Json{{"ulid", "01JNN00000000000000000P5H1"},
                                                 {"title", "Pushed before the restart"},
                                                 {"body", notes::Json::array()}}),
        kBound);
    EXPECT_EQ(note.status, 201) << note.body;
    auto budget = budgetApi(*servers, tokens);
    // The amount is sent as decimal text and counted in cents: "9.99" must add 999 after the
    // restart. No currency is sent, yet the row has to come back in EUR to enter that sum.
    const auto transaction = testkit::runTask(
        budget->http().post("/transactions", platform::http::Json{{"ulid", "01JBT00000000000000000P5H1"},
                                                                  {"type", "expense"},
                                                                  {"amount", "9.99"},
                                                                  {"occurred_on", today()},
                                                                  {"note", "Pushed before the restart"},
                                                                  {"account", "01JBF000000000000000000001"}}),
        kBound);
    EXPECT_EQ(transaction.status, 201) << transaction.body;

    // Restarted on the same state: the pushed rows are there, and the tokens issued
    // before the restart still open both servers.
    servers.reset();
    servers.emplace(dir(), false);
    ASSERT_TRUE(servers->ready());
    // pull() builds new clients from the new origins, while the two clients used for pushing still
    // hold the origins of the stopped process.
    const Pulled kept = pull(*servers, tokens, "restarted");
    EXPECT_EQ(kept.pushedNote, 1);
    EXPECT_EQ(kept.pushedTransaction, 1);
    EXPECT_EQ(kept.notes, sample.notes + 1);
    EXPECT_EQ(kept.transactions, sample.transactions + 1);
    // With the sample's 4595 cents this expects 5594.
    EXPECT_EQ(kept.spentTodayMinor, sample.spentTodayMinor + 999);
    EXPECT_EQ(kept.groups, 1);
    EXPECT_EQ(kept.expenses, sample.expenses);

    // --reset: the sample data again, without what was pushed.
    servers.reset();
    // The same state directory still holds the pushed rows, so this start shows that the flag
    // overrides saved state.
    servers.emplace(dir(), true);
    ASSERT_TRUE(servers->ready());
    // Signs in anew instead of relying on tokens issued before the reset.
    const Tokens again = signIn(*servers);
    const Pulled reset = pull(*servers, again, "reset");
    EXPECT_EQ(reset.pushedNote, 0);
    EXPECT_EQ(reset.pushedTransaction, 0);
    EXPECT_EQ(reset.notes, sample.notes);
    EXPECT_EQ(reset.tasks, sample.tasks);
    EXPECT_EQ(reset.transactions, sample.transactions);
    EXPECT_EQ(reset.spentTodayMinor, sample.spentTodayMinor);
    EXPECT_EQ(reset.groups, 1);
}

}  // namespace
