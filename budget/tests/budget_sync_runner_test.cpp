// The sync runner: its triggers and state table with hand-made runs, then whole runs
// against the fake budget server.

#include <ostream>

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include "budget/tests/budget_app_support.h"
#include "kit/sync/sync_wording.h"
#include "testkit/short_timeout.h"

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;
using testkit::Reply;

namespace {

// A run's ledger and shared parts, scripted per call.
struct FakeRuns {
    // Counted on entry, before the gate, so a run still waiting in its ledger step is already
    // counted. It is also the index into ledgerReports: a test that sets it back to 0 starts the
    // script over.
    int ledgerCalls = 0;
    int sharedCalls = 0;
    int cancels = 0;
    std::vector<std::string> currencies;
    std::vector<SyncReport> ledgerReports;  // by call; the last repeats
    SharedSyncReport sharedReport;
    std::function<void()> ledgerThrows;
    std::function<void()> sharedThrows;
    std::optional<QFuture<void>> gate;  // the ledger waits for it

    // Static, with everything passed as parameters: the coroutine frame keeps its own copy of the
    // currency across a suspension, while the captures of a lambda coroutine would go with the
    // lambda. The frame holds self only as a pointer, so the FakeRuns must outlive each task.
    static QCoro::Task<SyncReport> ledger(FakeRuns* self, std::string currency) {
        const int call = self->ledgerCalls++;
        self->currencies.push_back(currency);
        if (self->gate) co_await *self->gate;
        // Throws after the gate and inside the coroutine, so the failure reaches the runner when
        // it awaits the task.
        if (self->ledgerThrows) self->ledgerThrows();
        // The empty check comes first because size() - 1 would wrap around on an empty vector.
        // With two reports, calls 0, 1 and 2 get entries 0, 1 and 1.
        co_return self->ledgerReports.empty()
            ? SyncReport{}
            : self->ledgerReports[std::min<std::size_t>(call, self->ledgerReports.size() - 1)];
    }
    static QCoro::Task<SharedSyncReport> shared(FakeRuns* self) {
        ++self->sharedCalls;
        if (self->sharedThrows) self->sharedThrows();
        co_return self->sharedReport;
    }
};

// Gives fixed instants in whole minutes, so at(1) and at(2) lie one minute apart and a test can
// tell by the time which report reached the state.
DateTime at(int minute) {
    return DateTime::utc(platform::sql::Micros{std::chrono::minutes(28'000'000 + minute)});
}

class SyncRunnerTest : public ::testing::Test, public ScopeFixture {
protected:
    // The sign-in comes before restore(), so each test body starts with a signed-in scope and a
    // notifier built there sees a session from the start.
    SyncRunnerTest() {
        signIn();
        scope = makeScope(true);
        runLong(scope->auth().restore());
    }

    // Without an interval no periodic timer is asked for, and the default 30 s debounce is long
    // enough that a change of the dirty count starts no run by itself in a short test. Tests of
    // those triggers pass their own times.
    std::unique_ptr<SyncNotifier> notifier(std::optional<std::chrono::milliseconds> every = std::nullopt,
                                           std::chrono::milliseconds wait = 30s, bool embedded = true) {
        SyncNotifier::Deps deps;
        deps.auth = &scope->auth();
        deps.connectivity = connection.get();
        deps.dirtyCount = &dirty;
        deps.ledgerSync = [this](std::string c) { return FakeRuns::ledger(&runs, std::move(c)); };
        deps.sharedSync = [this] { return FakeRuns::shared(&runs); };
        deps.cancel = [this] { ++runs.cancels; };
        deps.currency = [] { return std::string("EUR"); };
        // The text is copied when the notifier is made. A later change of storedCursor reaches
        // only notifiers built after it, which lets one test hold several with different cursors.
        deps.storedCursor = [this, text = storedCursor](SyncNotifier::Deps::CursorListener onText) {
            // This pointer is the handle of the read. The caller gets the one strong reference and
            // the answer keeps a weak one, so dropping the handle is what cancels the read.
            auto read = std::make_shared<bool>(true);
            std::weak_ptr<bool> open = read;
            // A read still queued when the test ends answers nothing: the fixture is gone.
            auto answer = [this, text, open, onText, fixture = std::weak_ptr<bool>(fixtureAlive)] {
                // Must come before any use of this: a queued answer can run after the fixture has
                // been destroyed.
                if (!fixture.lock()) return;
                // Counted before the handle is checked, so a test can tell an answer that came and
                // was ignored from one that never ran.
                ++cursorReads;
                if (open.lock()) onText(text);
            };
            // Answered from the event loop, as the database answers; or when the gate opens.
            if (holdCursor) {
                heldCursors.push_back(std::move(answer));
            } else {
                // A zero timer fires on a later turn of the event loop, so the listener is never
                // called from within the call that asked for the read.
                QTimer::singleShot(0, qApp, std::move(answer));
            }
            // The cast hides the type but shares the same control block, so the weak pointer in
            // the answer expires as soon as the caller lets go.
            return std::static_pointer_cast<void>(read);
        };
        return std::make_unique<SyncNotifier>(std::move(deps), every, embedded, wait);
    }

    std::unique_ptr<Scope> scope;
    FakeRuns runs;
    Live<std::int64_t> dirty;
    std::optional<std::string> storedCursor;
    bool holdCursor = false;  // cursor reads wait in heldCursors until a test answers them
    std::vector<std::function<void()>> heldCursors;
    int cursorReads = 0;
    // Declared last and so destroyed first: queued answers are cut off before the members they
    // would use are gone.
    std::shared_ptr<bool> fixtureAlive = std::make_shared<bool>(true);
};

TEST_F(SyncRunnerTest, FirstStateReadsTheStoredCursor) {
    auto none = notifier();
    storedCursor = "2025-03-01T10:00:00.000Z";
    auto stored = notifier();
    // The answer needs a running event loop, so right after construction the last sync time is
    // still missing.
    ASSERT_TRUE(testkit::waitUntil([&] { return stored->state().lastSyncedAt.has_value(); }));
    const auto expected = platform::sql::parseIso8601(*storedCursor);
    ASSERT_TRUE(expected);
    EXPECT_EQ(stored->state().lastSyncedAt->instant(), expected->instant());
    storedCursor = "yesterday";
    auto unreadable = notifier();
    EXPECT_EQ(none->state(), SyncState{});
    EXPECT_FALSE(unreadable->state().lastSyncedAt);
}

TEST_F(SyncRunnerTest, ACursorReadEndingAfterASignOutShowsNothing) {
    holdCursor = true;
    storedCursor = "2025-03-01T10:00:00.000Z";
    auto sync = notifier();
    // The read began when the notifier was built, while signed in. The sign-out comes between its
    // start and its answer, and the handle may still be open at that point, so the state itself is
    // what is checked below.
    runLong(scope->auth().logout());
    ASSERT_EQ(heldCursors.size(), 1u);
    heldCursors.front()();
    EXPECT_EQ(cursorReads, 1);
    EXPECT_EQ(sync->state(), SyncState{});
}

// The notifier drops its cursor read when it goes: the read answers nobody and no task of
// the notifier is left waiting for it.
TEST_F(SyncRunnerTest, ACursorReadOutlivingTheNotifierAnswersNobody) {
    holdCursor = true;
    storedCursor = "2025-03-01T10:00:00.000Z";
    auto sync = notifier();
    ASSERT_EQ(heldCursors.size(), 1u);
    sync.reset();
    heldCursors.front()();
    EXPECT_EQ(cursorReads, 1);
}

// Missing arguments keep the old value. A nullopt message therefore can't mean "clear it"; the
// flag at the end does that, and it wins even over a new message given in the same call.
TEST_F(SyncRunnerTest, CopyWith) {
    const SyncState start{SyncStatus::error, at(1), 4, std::string("Oops"), {"a"}};
    EXPECT_EQ(start.copyWith(), start);
    EXPECT_EQ(start.copyWith(SyncStatus::idle).message, "Oops");
    EXPECT_EQ(start.copyWith(std::nullopt, std::nullopt, std::nullopt, std::string("New")).message, "New");
    EXPECT_EQ(start.copyWith(std::nullopt, std::nullopt, std::nullopt, std::string("New"), std::nullopt, true).message,
              std::nullopt);
    EXPECT_EQ(start.copyWith(std::nullopt, at(2), 0).lastSyncedAt, at(2));
}

TEST_F(SyncRunnerTest, TwoCallsJoinOneRun) {
    QPromise<void> gate;
    gate.start();
    // An unfinished future holds the first run inside its ledger step, which leaves a window for
    // the second call to join it.
    runs.gate = gate.future();
    runs.ledgerReports = {{{}, at(5)}};
    auto sync = notifier();
    auto first = sync->syncNow();
    auto second = sync->syncNow();
    // The status changes before syncNow() hands back its task, without a turn of the event loop.
    EXPECT_EQ(sync->state().status, SyncStatus::syncing);
    gate.finish();
    EXPECT_EQ(runLong(std::move(first))->finishedAt, at(5));
    EXPECT_EQ(runLong(std::move(second))->finishedAt, at(5));
    EXPECT_EQ(runs.ledgerCalls, 1);
    EXPECT_EQ(runs.currencies, std::vector<std::string>{"EUR"});
    EXPECT_EQ(sync->state().status, SyncStatus::idle);
    EXPECT_EQ(sync->state().lastSyncedAt, at(5));
    // A later call starts a new run.
    runs.gate.reset();
    runLong(sync->syncNow());
    EXPECT_EQ(runs.ledgerCalls, 2);
}

TEST_F(SyncRunnerTest, DirtyCountChangesDebounceOneRun) {
    auto sync = notifier(std::nullopt, 200ms);
    dirty.set(3);
    // The pending figure follows the count at once; only the run waits for the debounce.
    EXPECT_EQ(sync->state().pending, 3);
    EXPECT_TRUE(sync->debouncePending());
    EXPECT_EQ(runs.ledgerCalls, 0);
    ASSERT_TRUE(testkit::waitUntil([&] { return runs.ledgerCalls == 1 && !sync->running(); }));

    dirty.set(3);  // the same count
    EXPECT_FALSE(sync->debouncePending());
    dirty.set(0);  // only the pending figure
    EXPECT_FALSE(sync->debouncePending());
    EXPECT_EQ(sync->state().pending, 0);

    // A burst restarts the timer each time and syncs once.
    dirty.set(1);
    dirty.set(2);
    dirty.set(3);
    EXPECT_TRUE(sync->debouncePending());
    ASSERT_TRUE(testkit::waitUntil([&] { return runs.ledgerCalls == 2 && !sync->running(); }));
    // Lets any surplus run that is already queued show itself before the count is checked again.
    testkit::drainEvents();
    EXPECT_FALSE(sync->debouncePending());
    EXPECT_EQ(runs.ledgerCalls, 2);
}

TEST_F(SyncRunnerTest, AChangeDuringARunSyncsAgainAfterIt) {
    QPromise<void> gate;
    gate.start();
    runs.gate = gate.future();
    auto sync = notifier(std::nullopt, 20ms);
    auto first = sync->syncNow();
    ASSERT_TRUE(sync->running());
    // The edit's debounce ends while the run waits in its pull.
    dirty.set(1);
    // When the debounce ends here, the run it asks for can't start because one is in progress. The
    // request has to be remembered, or the edit would wait for some later trigger.
    ASSERT_TRUE(testkit::waitUntil([&] { return !sync->debouncePending(); }));
    EXPECT_EQ(runs.ledgerCalls, 1);
    runs.gate.reset();
    gate.finish();
    runLong(std::move(first));
    ASSERT_TRUE(testkit::waitUntil([&] { return runs.ledgerCalls == 2 && !sync->running(); }));
    testkit::drainEvents();
    EXPECT_FALSE(sync->debouncePending());
    EXPECT_EQ(runs.ledgerCalls, 2);
}

TEST_F(SyncRunnerTest, SignOutAndSignIn) {
    // The two times are far apart on purpose: the 30 ms interval brings the runs, while the 30 s
    // debounce set off below is still waiting at the sign-out, so its cancelling can be seen.
    auto sync = notifier(30ms, 30s);
    ASSERT_TRUE(testkit::waitUntil([&] { return runs.ledgerCalls >= 1 && !sync->running(); }));
    dirty.set(2);
    ASSERT_TRUE(sync->debouncePending());
    EXPECT_TRUE(sync->state().lastSyncedAt);

    // A standalone-style sign-out: the state resets and the scheduled run goes.
    scope->auth().sessionExpired();  // embedded: the host is asked instead
    EXPECT_TRUE(scope->auth().signedIn());
    runLong(scope->auth().logout());
    EXPECT_FALSE(sync->debouncePending());
    EXPECT_EQ(sync->state(), SyncState{});
    // The periodic timer still fires, but its runs do nothing while signed out.
    EXPECT_TRUE(sync->intervalRunning());
    const int before = runs.ledgerCalls;
    QEventLoop loop;
    // Long enough for several 30 ms periods, so the unchanged count shows that ticks were ignored
    // and not merely that none came.
    QTimer::singleShot(200ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(runs.ledgerCalls, before);
    EXPECT_EQ(sync->state(), SyncState{});

    signIn();
    runLong(scope->auth().restore());
    ASSERT_TRUE(testkit::waitUntil([&] { return runs.ledgerCalls > before; }));
}

TEST_F(SyncRunnerTest, ConnectivityTriggers) {
    auto sync = notifier();
    connection->set(true);  // unknown → online
    EXPECT_EQ(runs.ledgerCalls, 0);
    connection->set(false);
    EXPECT_EQ(sync->state().status, SyncStatus::offline);
    // Offline at run time: no call, message cleared.
    EXPECT_EQ(runLong(sync->syncNow()), std::nullopt);
    EXPECT_EQ(runs.ledgerCalls, 0);
    EXPECT_EQ(sync->state().status, SyncStatus::offline);
    // Going from offline to online starts a run, unlike the step from unknown to online above.
    connection->set(true);
    ASSERT_TRUE(testkit::waitUntil([&] { return runs.ledgerCalls == 1 && !sync->running(); }));
    EXPECT_EQ(sync->state().status, SyncStatus::idle);
}

TEST_F(SyncRunnerTest, RejectedMessagesAndTheSecondLedgerPass) {
    auto sync = notifier();
    // The second report is a trap: the shared report below has 0 links, so the ledger must be
    // asked once. A second pass would take the at(2) report and lose the Lunch line.
    runs.ledgerReports = {{{"Lunch: The amount is invalid."}, at(1)}, {{}, at(2)}};
    runs.sharedReport = {{"Rent: Not a member."}, 0};
    runLong(sync->syncNow());
    EXPECT_EQ(sync->state().rejected,
              (std::vector<std::string>{"Lunch: The amount is invalid.", "Rent: Not a member."}));
    // One refused line from the ledger and one from the shared part add up to 2.
    EXPECT_EQ(sync->state().message, "2 change(s) need attention");

    // A shared failure with an answer keeps the run successful.
    runs.ledgerReports = {{{}, at(3)}};
    runs.sharedThrows = [] { throw ApiException(500, "Server Error"); };
    runLong(sync->syncNow());
    EXPECT_EQ(sync->state().status, SyncStatus::idle);
    // The failed shared part turns into one line of its own, its message behind "Shared: ", and is
    // counted like a refused row.
    EXPECT_EQ(sync->state().rejected, std::vector<std::string>{"Shared: Server Error"});
    EXPECT_EQ(sync->state().message, "1 change(s) need attention");

    // Links ask for the ledger once more, and its report counts.
    runs.sharedThrows = nullptr;
    runs.sharedReport = {{}, 2};
    // Starts the script over, so the first pass gets the at(4) report and the second pass the
    // at(6) one.
    runs.ledgerCalls = 0;
    runs.ledgerReports = {{{"old"}, at(4)}, {{}, at(6)}};
    EXPECT_EQ(runLong(sync->syncNow())->finishedAt, at(6));
    EXPECT_EQ(runs.ledgerCalls, 2);
    EXPECT_EQ(sync->state().lastSyncedAt, at(6));
    // The second report replaces the first instead of being added to it: "old" is gone, nothing is
    // left to attend to, and the message is cleared.
    EXPECT_EQ(sync->state().message, std::nullopt);
}

TEST_F(SyncRunnerTest, FailuresKeepTheLastSuccess) {
    auto sync = notifier();
    // One successful run first, with a refused line, so that each failure below has a time and a
    // list it could wrongly overwrite.
    runs.ledgerReports = {{{"x: y"}, at(1)}};
    runLong(sync->syncNow());
    struct Case {
        std::function<void()> fail;
        SyncStatus status;
        std::string message;
    };
    // The kind of exception decides the outcome. No status code means offline; a 500 shows the
    // server's own text; a 401 gets the sign-in wording instead of "Unauthenticated."; another
    // exception gets the general message, and its own text "bad row" stays hidden.
    const std::vector<Case> cases{
        {[] { throw ApiException(std::nullopt, kOfflineMessage); }, SyncStatus::offline, kOfflineMessage},
        {[] { throw ApiException(500, "Server Error"); }, SyncStatus::error, "Server Error"},
        {[] { throw ApiException(401, "Unauthenticated."); }, SyncStatus::error, "Session expired. Please sign in again."},
        {[] { throw std::runtime_error("bad row"); }, SyncStatus::error, kit::kSyncFailedMessage},
    };
    for (const auto& c : cases) {
        runs.ledgerThrows = c.fail;
        EXPECT_EQ(runLong(sync->syncNow()), std::nullopt);
        EXPECT_EQ(sync->state().status, c.status) << c.message;
        EXPECT_EQ(sync->state().message, c.message);
        EXPECT_EQ(sync->state().lastSyncedAt, at(1));
        EXPECT_EQ(sync->state().rejected, std::vector<std::string>{"x: y"});
    }
    // The embedded 401 asked the host once.
    EXPECT_EQ(expiredCalls, 1);
    // A shared 401 or no answer fails the whole run.
    runs.ledgerThrows = nullptr;
    runs.sharedThrows = [] { throw ApiException(std::nullopt, kOfflineMessage); };
    runLong(sync->syncNow());
    EXPECT_EQ(sync->state().status, SyncStatus::offline);
    EXPECT_EQ(sync->state().lastSyncedAt, at(1));
}

// Whole runs through the scope against the server.
class SyncScopeTest : public ::testing::Test, public ScopeFixture {
protected:
    // Only signs in. Each test makes its scope itself, after it has set up the preferences, the
    // debounce or the database the scope is to start with.
    SyncScopeTest() { signIn(); }

    template <class T>
    T run(QCoro::Task<T> task) {
        return runLong(std::move(task));
    }
};

TEST_F(SyncScopeTest, ARunSyncsAndStoresTheCursor) {
    auto scope = makeScope(true);
    run(scope->auth().restore());
    const auto report = run(scope->sync().syncNow());
    ASSERT_TRUE(report);
    EXPECT_EQ(scope->sync().state().status, SyncStatus::idle);
    // In the database it describes, not in the preferences.
    EXPECT_TRUE(run(db->syncValue(kLedgerCursorKey)));
    EXPECT_TRUE(run(db->syncValue(kSharedCursorKey)));
    EXPECT_FALSE(prefsStore->containsKey("budget.sync.last_pulled_at.v6"));
    EXPECT_FALSE(prefsStore->containsKey("budget.sync.shared_last_pulled_at.v7"));
    // The seeded defaults reached the server.
    EXPECT_FALSE(server.ledgerRows(kAnna, "categories").empty());
}

TEST_F(SyncScopeTest, RefusedRowsBecomeLines) {
    auto scope = makeScope(true);
    run(scope->auth().restore());
    // Sends the seeded defaults first, so the second run has just the rows created below to push.
    run(scope->sync().syncNow());
    const std::string cash = run(scope->accountRepository().create("Cash", "cash", "EUR", "c", 0, true));
    const std::string food = run(scope->categoryRepository().create("Food", "expense", "#E5544B", "f"));
    run(scope->transactionRepository().create(cash, 250, food, "EUR", std::string("Lunch"), localNow(),
                                              TxnType::expense));
    // The run must go on past this answer: a 422 concerns one row, so the status stays idle and
    // the field's own text ends up in the line for that row.
    server.script("POST", "/transactions", Reply::json(422, {{"message", "Invalid."}, {"errors", {{"amount", {"Too much."}}}}}));
    run(scope->sync().syncNow());
    EXPECT_EQ(scope->sync().state().status, SyncStatus::idle);
    ASSERT_EQ(scope->sync().state().rejected.size(), 1u);
    EXPECT_NE(scope->sync().state().rejected[0].find("Too much."), std::string::npos);
    EXPECT_EQ(scope->sync().state().message, "1 change(s) need attention");
}

TEST_F(SyncScopeTest, RunFailuresAgainstTheServer) {
    auto scope = makeScope(true);
    run(scope->auth().restore());
    SyncNotifier& sync = scope->sync();

    // Every try is dropped: the network layer may resend a GET once on its own.
    server.script("GET", "/accounts", Reply::drop());
    run(sync.syncNow());
    // A reply set with script() stays until it is cleared, while scriptOnce() serves a single
    // request.
    server.clearScripts();
    EXPECT_EQ(sync.state().status, SyncStatus::offline);
    EXPECT_EQ(sync.state().message, "No connection. Your changes are saved on this device.");

    // The one request meant to hang gets a short time-out.
    testkit::shortTimeoutFor(scope->apiClient()->http(), testkit::requestTo("GET", "/accounts"));
    server.scriptOnce("GET", "/accounts", Reply::hang());
    run(sync.syncNow());
    EXPECT_EQ(sync.state().status, SyncStatus::offline);
    EXPECT_EQ(sync.state().message, kOfflineMessage);

    // An answer without its rows list; a bad row alone would be skipped.
    server.scriptOnce("GET", "/accounts", Reply::json(200, {{"data", {{"ulid", 42}}}}));
    run(sync.syncNow());
    EXPECT_EQ(sync.state().status, SyncStatus::error);
    // rfind with position 0 tests for a prefix. The rest of the message is the detail of the parse
    // error, which the test leaves open.
    EXPECT_EQ(sync.state().message->rfind("Sync failed: ", 0), 0u) << *sync.state().message;

    // A token the server keeps refusing, even after a refresh.
    server.script("*", ".*", Reply::json(401, {{"message", "Unauthenticated."}}));
    run(sync.syncNow());
    // The second refused run is there for the count below: the host is asked once, not once per
    // run.
    run(sync.syncNow());
    EXPECT_EQ(sync.state().status, SyncStatus::error);
    EXPECT_EQ(sync.state().message, "Session expired. Please sign in again.");
    EXPECT_EQ(expiredCalls, 1);
    server.clearScripts();
    run(sync.syncNow());
    EXPECT_EQ(sync.state().status, SyncStatus::idle);
}

TEST_F(SyncScopeTest, SignInAndTheDirtyCountStartRuns) {
    debounce = 100ms;
    // Drops the session the constructor stored, so the restore below ends signed out and no
    // request may leave.
    tokens->session.reset();
    auto scope = makeScope(true);
    run(scope->auth().restore());
    // Taken before the sign-in, so the notifier exists when the session appears. No test code
    // calls syncNow() here; the triggers alone must start the runs.
    SyncNotifier& sync = scope->sync();
    EXPECT_TRUE(server.requests().empty());
    signIn();
    run(scope->auth().restore());
    ASSERT_TRUE(testkit::waitUntil([&] { return !sync.running() && sync.state().lastSyncedAt; }, 30s));
    // How many requests the first run makes is left open, so the next step waits for more than
    // this number.
    const auto firstRun = server.requests("GET", "/accounts").size();
    EXPECT_GE(firstRun, 1u);

    run(scope->accountRepository().create("Cash", "cash", "EUR", "c", 0, true));
    // The new row shows as pending until the debounced run has sent it; then the figure falls back
    // to 0.
    ASSERT_TRUE(testkit::waitUntil([&] { return sync.state().pending == 1; }, 30s));
    ASSERT_TRUE(testkit::waitUntil([&] { return server.requests("GET", "/accounts").size() > firstRun && !sync.running(); }, 30s));
    ASSERT_TRUE(testkit::waitUntil([&] { return sync.state().pending == 0; }, 30s));
    EXPECT_EQ(server.ledgerRows(kAnna, "accounts").back()["name"], "Cash");
}

// The cursors a sync sent, as the server saw them; none for a full pull.
struct SentCursors {
    std::optional<std::string> ledger;  // "updated_since" of the folios
    std::optional<std::string> shared;  // "since" of the shared changes
    bool operator==(const SentCursors&) const = default;
};

// Reads the earliest request of each kind. A test that asks about a later run has to clear the
// recorded requests first.
SentCursors sentCursors(const testkit::FakeBudgetServer& server) {
    const auto folios = server.requests("GET", "/accounts");
    const auto shared = server.requests("GET", "/shared/changes");
    EXPECT_FALSE(folios.empty());
    EXPECT_FALSE(shared.empty());
    // EXPECT doesn't end the function, and front() on an empty vector is undefined. The empty
    // result looks like a full pull, but the expectations above have already failed the test.
    if (folios.empty() || shared.empty()) return {};
    return {folios.front().param("updated_since"), shared.front().param("since")};
}

// Found by GoogleTest through the type's namespace, so a failed comparison prints the cursors
// instead of raw bytes.
void PrintTo(const SentCursors& c, std::ostream* os) {
    *os << "{" << c.ledger.value_or("none") << ", " << c.shared.value_or("none") << "}";
}

constexpr char kOldCursor[] = "2025-06-01T10:00:00.000Z";
// A run asks from five minutes before its stored cursor: 10:00 becomes 09:55.
constexpr char kOldCursorLessOverlap[] = "2025-06-01T09:55:00.000Z";

// A file an earlier build used: its tables and rows, but its cursors in the preferences.
std::unique_ptr<AppDatabase> olderFile(const std::string& path) {
    {
        // The inner block closes this first database before the file is opened again. The second
        // opening must find the table missing, which is what marks the file as an older one.
        AppDatabase file(path);
        runLong(file.connection().write({}, [](SQLite::Database& c) { c.exec("DROP TABLE sync_state"); }));
    }
    return std::make_unique<AppDatabase>(path);
}

TEST_F(SyncScopeTest, ANewDatabasePullsEverythingWhateverThePreferencesHold) {
    // Another data folder's cursors, left in the application-wide preferences.
    prefsStore->setString("budget.sync.last_pulled_at.v6", kOldCursor);
    prefsStore->setString("budget.sync.shared_last_pulled_at.v7", kOldCursor);
    auto scope = makeScope(true);
    run(scope->auth().restore());
    ASSERT_TRUE(run(scope->sync().syncNow()));

    EXPECT_EQ(sentCursors(server), SentCursors{});
    EXPECT_TRUE(run(db->syncValue(kLedgerCursorKey)));
    // They stay for the folder they describe.
    EXPECT_EQ(prefsStore->getString("budget.sync.last_pulled_at.v6"), kOldCursor);
}

TEST_F(SyncScopeTest, AnOlderDatabaseTakesItsCursorsOverFromThePreferencesOnce) {
    auto older = olderFile(dir.file("older.sqlite"));
    prefsStore->setString("budget.sync.last_pulled_at.v6", kOldCursor);
    prefsStore->setString("budget.sync.shared_last_pulled_at.v7", kOldCursor);
    auto o = overrides(true);
    // Passed as a bare pointer, so the database must outlive the scope. It is declared earlier in
    // this test and is therefore destroyed later.
    o.database = older.get();
    Scope scope(o, options());
    run(scope.auth().restore());
    ASSERT_TRUE(run(scope.sync().syncNow()));

    EXPECT_EQ(sentCursors(server), (SentCursors{kOldCursorLessOverlap, kOldCursorLessOverlap}));
    EXPECT_FALSE(prefsStore->containsKey("budget.sync.last_pulled_at.v6"));
    EXPECT_FALSE(prefsStore->containsKey("budget.sync.shared_last_pulled_at.v7"));

    // From now on the file's own cursors count, whatever the preferences say.
    const auto ledger = run(older->syncValue(kLedgerCursorKey));
    const auto shared = run(older->syncValue(kSharedCursorKey));
    ASSERT_TRUE(ledger && shared);
    EXPECT_NE(*ledger, kOldCursor);
    // Puts the old value back as bait: if the preferences were read again, the next run would send
    // 09:55 of the old date.
    prefsStore->setString("budget.sync.last_pulled_at.v6", kOldCursor);
    server.clearRequests();
    ASSERT_TRUE(run(scope.sync().syncNow()));
    // Works out the expected parameter from the stored text with the same five minutes, written by
    // cursorText so that both sides have one format. The text must parse, as the result is used
    // unchecked.
    const auto lessOverlap = [](const std::string& text) {
        return cursorText(DateTime::utc(platform::sql::parseIso8601(text)->instant() - std::chrono::minutes(5)));
    };
    EXPECT_EQ(sentCursors(server), (SentCursors{lessOverlap(*ledger), lessOverlap(*shared)}));
}

TEST_F(SyncScopeTest, TheWipeTakesTheCursorsAndTheNextSignInPullsEverything) {
    auto scope = makeScope(false);
    run(scope->auth().restore());
    ASSERT_TRUE(run(scope->sync().syncNow()));
    ASSERT_TRUE(run(db->syncValue(kLedgerCursorKey)));

    // The sign-out must remove both cursors along with the rows. A cursor left behind would make
    // the next pull skip everything older than it.
    run(scope->auth().logout());
    EXPECT_FALSE(run(db->syncValue(kLedgerCursorKey)));
    EXPECT_FALSE(run(db->syncValue(kSharedCursorKey)));

    server.clearRequests();
    run(scope->auth().login("anna@example.com", "secret"));
    // The login itself starts the run. A run asks for the ledger before the shared changes, so
    // once this request is seen, sentCursors finds both.
    ASSERT_TRUE(testkit::waitUntil([&] { return !server.requests("GET", "/shared/changes").empty(); }, 30s));
    EXPECT_EQ(sentCursors(server), SentCursors{});
}

// The scope ends while its cursor read waits for the database, which goes too: the read
// resumes later and must touch neither, so nothing is taken over.
TEST_F(SyncScopeTest, ACursorReadOutlivedByItsScopeTouchesNothing) {
    for (const bool ownDatabase : {false, true}) {
        SCOPED_TRACE(ownDatabase ? "the scope's own database" : "a given database");
        testkit::TempDir folder;
        const std::string path = folder.file(kDatabaseFileName);
        auto given = olderFile(path);
        prefsStore->setString("budget.sync.last_pulled_at.v6", kOldCursor);
        auto o = overrides(true);
        o.database = given.get();
        // Closes the prepared file and gives the scope no database, so it opens the same path
        // itself through the documents folder set below.
        if (ownDatabase) {
            given.reset();
            o.database = nullptr;
        }
        auto opts = options();
        opts.documentsFolder = folder.path();
        auto scope = std::make_unique<Scope>(o, opts);
        scope->sync();  // starts reading the cursor it shows as the last sync
        // No event loop turn lies between the start of the read and this line, so the scope goes
        // first and the database after it while the read is still unanswered.
        scope.reset();
        given.reset();
        // Gives the abandoned read its chance to resume, now that scope and database are gone.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        EXPECT_EQ(prefsStore->getString("budget.sync.last_pulled_at.v6"), kOldCursor);
        AppDatabase reopened(path);
        // The file still says that its cursors are in the preferences, so a later scope can take
        // them over.
        EXPECT_TRUE(run(reopened.syncValuesInPreferences()));
        EXPECT_FALSE(run(reopened.syncValue(kLedgerCursorKey)));
    }
}

// A sign-out while a pull waits for its answer: the late answer writes neither rows nor
// a cursor into the wiped database.
TEST_F(SyncScopeTest, LogoutDuringAHeldPullLeavesNoRowAndNoCursor) {
    auto scope = makeScope(true);
    run(scope->auth().restore());
    // Gives the pull a row it could write, so the empty accounts table at the end means something.
    server.putLedgerRows(kAnna, "accounts",
                         {{{"ulid", "01HSRVACC00000000000000000"}, {"name", "Bank"}, {"type", "checking"}, {"currency", "EUR"},
                           {"icon", "b"}, {"starting_balance", "10.00"}, {"tracked", true}, {"archived", false}}});
    server.scriptOnce("GET", "/transactions",
                      Reply::json(200, {{"data", nlohmann::json::array()}}).after(1500ms));
    auto pending = scope->sync().syncNow();
    // The sign-out has to wait until the request is at the server; earlier, there would be no late
    // answer to test.
    ASSERT_TRUE(testkit::waitUntil([&] { return !server.requests("GET", "/transactions").empty(); }, 30s));

    run(scope->auth().logout());
    // The interrupted run still ends, with no report, so a caller waiting for it isn't left
    // hanging.
    EXPECT_EQ(run(std::move(pending)), std::nullopt);
    EXPECT_EQ(scope->sync().state(), SyncState{});
    // Past the moment the held answer arrives.
    QEventLoop loop;
    // The answer is held for 1500 ms from a request already made, so 2500 ms from here leaves at
    // least a second for a late write to happen.
    QTimer::singleShot(2500ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(run(db->allAccounts()).empty());
    EXPECT_TRUE(run(db->allCategories()).empty());
    EXPECT_FALSE(prefsStore->containsKey("budget.sync.last_pulled_at.v6"));
    EXPECT_FALSE(prefsStore->containsKey("budget.sync.shared_last_pulled_at.v7"));
    EXPECT_EQ(scope->sync().state(), SyncState{});
}

}  // namespace
