// One account signs out and another signs in on the same computer. The crash loop starts a
// writer (this binary, `--writer sign-out`) that signs in as Ana, makes notes, a task and
// expenses, syncs them and signs out, and kills it with SIGKILL at one step of the sign-out:
// after the final sync, after the session ends, inside each of the two wipes (the journal
// SQLite leaves behind kept, or lost), between them, after both, or at a random moment.
// Then the workspace opens the folder the kill left and Bea signs in: no file and no screen
// may show anything of Ana, and Bea's own rows must arrive.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <QtQuick/QQuickItem>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "budget/app/budget_prefs.h"
#include "budget/core/formatting.h"
#include "budget/core/local_date.h"
#include "hub/src/ui/home_texts.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/workspace_fixture.h"
#include "notes/data/reminders/reminder_scheduler.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/scope.h"
#include "platform/connectivity/connectivity.h"
#include "platform/protect/sodium_protector.h"
#include "platform/sql/job_hook.h"
#include "platform/sql/statements.h"
#include "testkit/fake_budget_server.h"
#include "testkit/fake_notes_server.h"
#include "testkit/file_bytes.h"
#include "testkit/killed_writer.h"
#include "testkit/writers.h"

// Named, not anonymous: batched with other test files, its names must not meet theirs.
namespace switch_account_test {

namespace fs = std::filesystem;
using hub::HubApp;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// What Ana's rows say, so that any text of hers is found wherever it shows.
constexpr char kAnasMark[] = "Quokka";
// Her 18 expenses of today add up to 58.29.
constexpr std::int64_t kAnasSpending = 5829;
constexpr int kAnasExpenses = 18;
// A folio of hers that the in-process cases put in place.
constexpr char kAnasFolio[] = "01J0000000ANAF011000000001";

const testkit::FakeAccountServer::Account kBea{"01HZX8Q2V3K4M5N6P7R8S9T0BE", "bea.costa@example.com", "bea",
                                               "Bea Costa", session_test::kPassword, "EUR"};
constexpr char kBeasNote[] = "01J0000000BEAN0TE000000001";
constexpr char kBeasList[] = "01J0000000BEA11ST000000001";
constexpr char kBeasTask[] = "01J0000000BEATASK000000001";
constexpr char kBeasFolio[] = "01J0000000BEAF011000000001";
constexpr char kBeasExpense[] = "01J0000000BEAEXP0000000001";
constexpr std::int64_t kBeasSpending = 740;

// ---- the layout of a data folder, shared by the writer and the checks ----

struct Folder {
    fs::path root;
    fs::path data() const { return root / "data"; }
    fs::path prefs() const { return root / "prefs" / "shared_preferences.json"; }
    fs::path notes() const { return data() / hub::HubData::kNotesFile; }
    fs::path budget() const { return data() / hub::HubData::kBudgetFile; }
    fs::path settings() const { return data() / hub::Hub::kSettingsFile; }
    fs::path vault() const { return data() / hub::Hub::kVaultFile; }
    // The session fixture's key of this user.
    fs::path keys() const { return root / "keys" / "me"; }
};

fs::path journalOf(const fs::path& db) { return db.string() + "-journal"; }

std::string todayText() {
    const auto day =
        budget::localDate(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return text;
}

// ---- the writer: Ana's session, cut short ----

class QuietReminders : public notes::ReminderScheduler {
public:
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> schedule(notes::PlannedReminder) override { co_return; }
    QCoro::Task<> cancel(std::int32_t) override { co_return; }
    QCoro::Task<> cancelAll() override { co_return; }
};

// Set before the sign-out begins; read on the database workers.
std::string stopAt;
std::atomic<bool> signingOut{false};
std::atomic<bool> budgetWipeSeen{false};

// Tells the loop that the sign-out reached `step` (once each); at the chosen one the
// writer waits there for its kill.
void reached(const char* step) {
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        std::lock_guard lock(mutex);
        if (!told.insert(step).second) return;
    }
    testkit::writerSays(std::string("at ") + step);
    if (stopAt == step) {
        for (;;) ::pause();
    }
}

int notesCommits(void*) {
    if (signingOut) reached("notes-wipe");
    return 0;
}

int budgetCommits(void*) {
    if (!signingOut) return 0;
    budgetWipeSeen = true;
    reached("budget-wipe");
    return 0;
}

void hookCommits(SQLite::Database& c, int (*hook)(void*)) { sqlite3_commit_hook(c.getHandle(), hook, nullptr); }

QCoro::Task<> makeAnasData(hub::Hub& hub, std::string ulid) {
    const std::string mark = kAnasMark;
    notes::NewNote note;
    note.title = mark + " plans";
    co_await hub.data().noteRepo().create("Ana Lima", ulid, note);
    const std::string list = co_await hub.data().taskListRepo().create("Ana Lima", ulid, mark + " errands");
    co_await hub.data().taskRepo().create("Ana Lima", ulid, list, mark + " call");
    std::vector<std::string> folios;
    for (const char* name : {" wallet", " card", " bank"}) {
        folios.push_back(co_await hub.data().accountRepo().create(mark + name, "cash", "EUR", "", 10000, true));
    }
    const std::string food = co_await hub.data().categoryRepo().create(mark + " food", "expense", "#888888", "");
    const auto now = budget::localNow();
    for (int i = 0; i < kAnasExpenses; ++i) {
        const std::int64_t amount = i + 1 < kAnasExpenses ? 300 : kAnasSpending - 300 * (kAnasExpenses - 1);
        co_await hub.data().transactionRepo().create(folios[static_cast<std::size_t>(i) % folios.size()], amount, food,
                                                     "EUR", mark + " lunch " + std::to_string(i), now,
                                                     budget::TxnType::expense);
    }
}

hub::HubConfig configFor(const Folder& folder, const hub::ServerOrigins& origins) {
    return hub::HubConfig(origins, hub::HubConfig::kDefaultFocusPipe, folder.data().string());
}

// Args: the folder's root, the step to stop at, the notes, budget, focus and radar origins.
int signOutWriter(const std::vector<std::string>& args) {
    if (args.size() != 6) return 2;
    const Folder folder{args[0]};
    stopAt = args[1];
    const hub::ServerOrigins origins{args[2], args[3], args[4], args[5], "http://127.0.0.1:9", "http://127.0.0.1:9"};
    hub::HubOverrides overrides;
    overrides.prefsFile = folder.prefs();
    overrides.updateDir = folder.root / "update";
    overrides.protector = std::make_shared<platform::protect::SodiumProtector>(folder.keys());
    overrides.launcher = [](hub::InstallerFile&) {};
    overrides.apps.sync.tick = 1h;
    overrides.apps.sync.debounce = 1h;
    overrides.apps.reminderScheduler = std::make_shared<QuietReminders>();
    overrides.apps.connectivity = std::make_shared<platform::connectivity::FakeConnectivity>(true);
    overrides.apps.followApplicationState = false;
    try {
        auto hub = testkit::runTask(hub::Hub::open(configFor(folder, origins), std::move(overrides)), 60s);
        const auto signedIn = testkit::runTask(hub->signIn("ana.lima@example.com", session_test::kPassword), 60s);
        if (!std::holds_alternative<hub::SignInOk>(signedIn)) return 4;
        const std::string ana = std::get<hub::SignInOk>(signedIn).user.ulid;
        if (!testkit::waitUntil(
                [&] {
                    return hub->notesEmbed() && hub->notesEmbed()->isSignedIn() && !hub->sync().isSyncing() &&
                           !hub->notesEmbed()->container().sync().isSyncing();
                },
                60s)) {
            return 5;
        }
        testkit::runTask(makeAnasData(*hub, ana), 60s);
        const std::int64_t unsynced = testkit::runTask(hub->syncBeforeSignOut(), 60s);
        if (unsynced != 0) {
            testkit::writerSays("unsynced " + std::to_string(unsynced));
            return 6;
        }

        // Each step is told as the sign-out passes it.
        testkit::runTask(hub->data().notesDb().executor().write({}, &hookCommits, &notesCommits));
        testkit::runTask(hub->data().budgetDb().connection().write({}, &hookCommits, &budgetCommits));
        QObject::connect(&hub->session(), &hub::SessionManager::changed, [&] {
            if (!hub->session().isSignedIn()) {
                signingOut = true;
                reached("session-ended");
            }
        });
        // The first write to budget after the session ended is its wipe: notes' is done.
        platform::sql::setJobHook(hub->data().budgetDb().connection(), [](bool writes) {
            if (signingOut && writes) reached("between");
        });
        // Both wipes done: the sync settings go next.
        QObject::connect(&hub->sync(), &hub::SyncCoordinator::changed, [] {
            if (budgetWipeSeen) reached("wiped");
        });

        reached("synced");
        testkit::writerSays("signing out");
        const std::int64_t found = testkit::runTask(hub->signOut(), 60s);
        if (found != 0) return 7;
        reached("signed-out");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sign-out writer: %s\n", error.what());
        return 3;
    }
    for (;;) ::pause();
}

[[maybe_unused]] const bool registered = testkit::registerWriter("sign-out", &signOutWriter);

// ---- reading the files as they are ----

// Rows of every table of a database file (sync state included), read from a copy so that
// a journal left behind stays for the workspace to find.
struct FileRows {
    std::int64_t rows = 0;
    bool journal = false;
};

FileRows rowsIn(const fs::path& db, const fs::path& scratch) {
    FileRows out;
    out.journal = fs::exists(journalOf(db));
    if (!fs::exists(db)) return out;
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const fs::path copy = scratch / db.filename();
    fs::copy_file(db, copy);
    if (out.journal) fs::copy_file(journalOf(db), journalOf(copy));
    SQLite::Database c(copy.string(), SQLite::OPEN_READWRITE);
    SQLite::Statement tables(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (tables.executeStep()) {
        // Names come from the file's own schema.
        out.rows += c.execAndGet("SELECT COUNT(*) FROM \"" + tables.getColumn(0).getString() + "\"").getInt64();
    }
    return out;
}

// None while the workspace holds the file for a write.
std::optional<std::set<std::string>> ulidsIn(const fs::path& db, const std::string& table) {
    try {
        std::set<std::string> out;
        SQLite::Database c(db.string(), SQLite::OPEN_READONLY);
        // Table names are this test's constants.
        SQLite::Statement rows(c, "SELECT ulid FROM " + table);
        while (rows.executeStep()) out.insert(rows.getColumn(0).getString());
        return out;
    } catch (const SQLite::Exception&) {
        return std::nullopt;
    }
}

using Ulids = std::optional<std::set<std::string>>;

Json jsonIn(const fs::path& file) {
    if (!fs::exists(file)) return Json::object();
    return Json::parse(testkit::slurp(file), nullptr, false);
}

// Every text shown in the window now.
std::vector<std::string> shownTexts(QQuickItem* item) {
    std::vector<std::string> out;
    if (!item || !item->isVisible()) return out;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().isEmpty()) out.push_back(text.toString().toStdString());
    for (QQuickItem* child : item->childItems()) {
        auto inner = shownTexts(child);
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

// A folio of Ana's that reached her server (not dirty), written as her sync writes it.
void putAnasFolio(SQLite::Database& c) {
    budget::AccountRow row;
    row.ulid = kAnasFolio;
    row.name = std::string(kAnasMark) + " wallet";
    row.type = "cash";
    row.currency = "EUR";
    row.updatedAt = budget::localNow();
    row.dirty = false;
    platform::sql::upsert(c, budget::tables::accounts.toColumns(row));
}

class SwitchAccount : public workspace_test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        for (HubApp app : hub::kHubApps) server(app).addAccount(kBea);
        for (const auto& account : {ana, kBea}) {
            notesServer.addAccount(account);
            budgetServer.addAccount(account);
        }
        useOrigin(HubApp::notes, notesServer.origin());
        useOrigin(HubApp::budget, budgetServer.origin());
        // Bea's rows were made long before Ana's, so a pull from Ana's cursor misses them.
        notesServer.putNote(kBea.ulid, {{"ulid", kBeasNote}, {"title", "Heron plans"}, {"body", ""}});
        notesServer.putTaskList(kBea.ulid, {{"ulid", kBeasList}, {"title", "Heron errands"}});
        notesServer.putTask(kBeasList, {{"ulid", kBeasTask}, {"title", "Heron call"}});
        budgetServer.putLedgerRows(kBea.ulid, "accounts",
                                   {Json{{"ulid", kBeasFolio}, {"name", "Heron wallet"}, {"currency", "EUR"}, {"type", "cash"}}});
        budgetServer.putLedgerRows(kBea.ulid, "transactions",
                                   {Json{{"ulid", kBeasExpense},
                                         {"account", {{"ulid", kBeasFolio}}},
                                         {"type", "expense"},
                                         {"amount", "7.40"},
                                         {"currency", "EUR"},
                                         {"occurred_on", todayText()},
                                         {"note", "Heron lunch"}}});
    }

    Folder folder() const { return Folder{root()}; }
    hub::ShellModel* shell() const { return object<hub::ShellModel>(QStringLiteral("shell.model")); }

    // As the fixture's end does: what the window's going started ends first.
    void closeHub() {
        qml.reset();
        if (hub) {
            testkit::settle(hub->data().notesDb().executor());
            testkit::settle(hub->data().budgetDb().connection());
        }
        hub.reset();
    }

    // Nothing open, nothing stored.
    void freshFolder() {
        closeHub();
        for (const fs::path& made : {folder().data(), folder().prefs().parent_path(), folder().root / "update"}) {
            fs::remove_all(made);
        }
        fs::create_directories(folder().data());
    }

    void signIn(const testkit::FakeAccountServer::Account& who) {
        const auto result = testkit::runTask(hub->signIn(who.email, session_test::kPassword), 30s);
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result));
        ASSERT_TRUE(testkit::waitUntil(
            [&] {
                return hub->notesEmbed() && hub->notesEmbed()->isSignedIn() && !hub->sync().isSyncing() &&
                       !hub->notesEmbed()->container().sync().isSyncing();
            },
            30s));
    }

    bool beasBudgetArrived() {
        return ulidsIn(folder().budget(), "accounts") == Ulids({kBeasFolio}) &&
               ulidsIn(folder().budget(), "transactions") == Ulids({kBeasExpense});
    }

    struct Told {
        std::vector<std::string> lines;
        // From "signing out" to "at signed-out", when both came before the kill.
        std::optional<std::chrono::milliseconds> signOutTook;
    };

    // A fresh folder; Ana's session in the writer, which stops at `step` ("" for none) and
    // is killed `delay` after it tells `line`.
    Told killWriter(const std::string& step, const std::string& line, std::chrono::milliseconds delay = 0ms) {
        using Clock = testkit::KilledWriter::Clock;
        freshFolder();
        testkit::KilledWriter writer(
            testkit::thisProgram(),
            testkit::writerArguments("sign-out", {folder().root.string(), step, notesServer.origin(), budgetServer.origin(),
                                                  server(HubApp::focus).origin(), server(HubApp::radar).origin()}));
        EXPECT_TRUE(writer.started());
        Told told;
        auto until = Clock::now() + 90s;
        bool seen = false;
        std::optional<Clock::time_point> signingOut;
        while (auto next = writer.nextLine(until)) {
            told.lines.push_back(*next);
            if (*next == "signing out") signingOut = Clock::now();
            if (*next == "at signed-out" && signingOut) {
                told.signOutTook = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *signingOut);
            }
            if (*next == line && !seen) {
                seen = true;
                until = Clock::now() + delay;
            }
        }
        EXPECT_TRUE(writer.kill()) << "the writer ended by itself; it told: " << testing::PrintToString(told.lines);
        for (auto& rest : writer.restOfLines()) told.lines.push_back(std::move(rest));
        EXPECT_TRUE(seen) << "the writer never told " << line << "; it told: " << testing::PrintToString(told.lines);
        return told;
    }

    // What the kill left, before anything opens the folder: the step was where it says.
    void expectLeftAt(const std::string& step) {
        const Folder f = folder();
        const FileRows notes = rowsIn(f.notes(), f.root / "scratch");
        const FileRows budget = rowsIn(f.budget(), f.root / "scratch");
        const bool marked = jsonIn(f.settings()).contains(hub::Hub::kWipeMarkKey);
        const bool beforeSignOut = step == "synced";
        EXPECT_EQ(fs::exists(f.vault()), beforeSignOut);
        if (step != "signed-out") EXPECT_EQ(marked, !beforeSignOut);
        const bool notesWiped = step == "between" || step == "budget-wipe" || step == "wiped" || step == "signed-out";
        const bool budgetWiped = step == "wiped" || step == "signed-out";
        EXPECT_EQ(notes.rows == 0, notesWiped) << notes.rows;
        EXPECT_EQ(budget.rows == 0, budgetWiped) << budget.rows;
        EXPECT_EQ(notes.journal, step == "notes-wipe");
        EXPECT_EQ(budget.journal, step == "budget-wipe");
    }

    // Nothing of Ana in any file of the folder.
    void expectNothingOfAna() {
        const Folder f = folder();
        EXPECT_FALSE(fs::exists(f.vault()));
        for (const fs::path& db : {f.notes(), f.budget()}) {
            EXPECT_EQ(rowsIn(db, f.root / "scratch").rows, 0) << db;
            EXPECT_FALSE(fs::exists(journalOf(db))) << db;
        }
        const Json settings = jsonIn(f.settings());
        for (const auto& [key, value] : settings.items()) {
            EXPECT_NE(key.rfind("sync.", 0), 0u) << key;
            EXPECT_NE(key, hub::Hub::kCurrencyKey);
            EXPECT_NE(key, hub::Hub::kWipeMarkKey);
        }
        const Json prefs = jsonIn(f.prefs());
        for (const auto& [key, value] : prefs.items()) {
            for (const char* prefix : {"notes.", "budget.", "radar."}) EXPECT_NE(key.rfind(prefix, 0), 0u) << key;
        }
        EXPECT_FALSE(fs::exists(hub->receiptOutboxDir()));
    }

    // Bea signs in on the folder the kill left; nobody is asked about unsynced changes,
    // her rows arrive, and no file and no screen shows anything of Ana.
    void beaSignsIn() {
        hub = openHub();
        if (hub->signedIn()) {
            // Stopped before the sign-out began: Ana is still here with all she had.
            EXPECT_EQ(hub->session().user()->ulid, ana.ulid);
            EXPECT_GT(rowsIn(folder().budget(), folder().root / "scratch").rows, kAnasExpenses);
            EXPECT_EQ(testkit::runTask(hub->signOut(), 30s), 0);
        }
        ASSERT_FALSE(hub->signedIn());
        expectNothingOfAna();

        int asked = 0;
        const auto result = testkit::runTask(
            hub->signIn(kBea.email, session_test::kPassword,
                        [&](std::int64_t) -> QCoro::Task<bool> {
                            ++asked;
                            co_return true;
                        }),
            30s);
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result));
        EXPECT_EQ(asked, 0);
        const Folder f = folder();
        const auto arrived = [&] {
            return ulidsIn(f.notes(), "notes") == Ulids({kBeasNote}) && ulidsIn(f.notes(), "tasks") == Ulids({kBeasTask}) &&
                   beasBudgetArrived();
        };
        ASSERT_TRUE(testkit::waitUntil(arrived, 30s))
            << "notes " << testing::PrintToString(ulidsIn(f.notes(), "notes")) << ", transactions "
            << testing::PrintToString(ulidsIn(f.budget(), "transactions"));
        ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }, 30s));

        showWindow();
        ASSERT_TRUE(testkit::waitUntil([&] { return shown(QStringLiteral("home.open.notes")); }, 30s));
        expectScreenWithout("home", hub::spentTodayLine(kBeasSpending, "EUR"));
        for (const auto& [section, beas] : {std::pair{"notes", "Heron plans"}, {"tasks", "Heron errands"}, {"budget", "Heron wallet"}}) {
            shell()->go(QString::fromLatin1(section));
            expectScreenWithout(section, beas);
        }
        // The budget app's ledger.
        const QString ledgerTab = find(QStringLiteral("nav-tab-transactions")) ? QStringLiteral("nav-tab-transactions")
                                                                                : QStringLiteral("bar-tab-transactions");
        click(ledgerTab);
        expectScreenWithout("the ledger", "Heron lunch");
        shell()->go(QStringLiteral("home"));
    }

    // Once the screen shows Bea's `beas`, none of its texts is Ana's.
    void expectScreenWithout(const std::string& screen, const std::string& beas) {
        SCOPED_TRACE(screen);
        const auto texts = [&] { return shownTexts(window()->contentItem()); };
        const auto showsBeas = [&] {
            const auto all = texts();
            return std::any_of(all.begin(), all.end(), [&](const std::string& t) { return t.find(beas) != std::string::npos; });
        };
        EXPECT_TRUE(testkit::waitUntil(showsBeas, 30s)) << testing::PrintToString(texts());
        const std::string anasTotal = budget::moneyAbs(kAnasSpending, "EUR");
        for (const std::string& text : texts()) {
            EXPECT_EQ(text.find(kAnasMark), std::string::npos) << text;
            EXPECT_EQ(text.find(anasTotal), std::string::npos) << text;
        }
    }

    // One round: killed at `step`, the journal SQLite left kept or lost.
    void round(const std::string& step, bool keepJournal = true) {
        SCOPED_TRACE(step + (keepJournal ? "" : ", its journal lost"));
        killWriter(step, "at " + step);
        if (HasFailure()) return;
        expectLeftAt(step);
        if (!keepJournal) {
            for (const fs::path& db : {folder().notes(), folder().budget()}) fs::remove(journalOf(db));
        }
        beaSignsIn();
    }

    testkit::FakeNotesServer notesServer;
    testkit::FakeBudgetServer budgetServer;
};

TEST_F(SwitchAccount, StoppedBeforeTheWipesTheNextAccountSeesNothingOfTheFirst) {
    round("synced");
    round("session-ended");
}

TEST_F(SwitchAccount, StoppedInsideTheNotesWipeTheNextAccountSeesNothingOfTheFirst) {
    round("notes-wipe");
    round("notes-wipe", false);
}

TEST_F(SwitchAccount, StoppedBetweenTheWipesTheNextAccountSeesNothingOfTheFirst) {
    round("between");
    round("wiped");
}

TEST_F(SwitchAccount, StoppedInsideTheBudgetWipeTheNextAccountSeesNothingOfTheFirst) {
    round("budget-wipe");
    round("budget-wipe", false);
}

// Kills at random moments of the sign-out, as a user's kill -9 lands, the commit of a
// wipe included. ZAVRIK_SWITCH_ROUNDS and ZAVRIK_SWITCH_SEED choose how many and which
// (scripts/crash-loop runs many); three otherwise.
TEST_F(SwitchAccount, StoppedAtRandomMomentsTheNextAccountSeesNothingOfTheFirst) {
    const char* roundsText = std::getenv("ZAVRIK_SWITCH_ROUNDS");
    const char* seedText = std::getenv("ZAVRIK_SWITCH_SEED");
    const int rounds = roundsText ? std::atoi(roundsText) : 3;
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 36u;
    // A whole sign-out first, checked like the others and timed: the kills then land
    // anywhere within its length on this machine, as loaded as it is.
    const Told whole = killWriter("signed-out", "at signed-out");
    ASSERT_TRUE(whole.signOutTook) << testing::PrintToString(whole.lines);
    beaSignsIn();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, static_cast<int>(whole.signOutTook->count() * 11 / 10) + 1);
    std::map<std::string, int> lastSteps;
    for (int i = 0; i < rounds && !HasFailure(); ++i) {
        const int delay = delayMs(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(i + 1) + ", killed " +
                     std::to_string(delay) + " ms into the sign-out");
        const Told told = killWriter("", "signing out", std::chrono::milliseconds(delay));
        if (HasFailure()) break;
        std::string last = "before the session ended";
        for (const std::string& line : told.lines) {
            if (line.rfind("at ", 0) == 0 && line != "at synced") last = line.substr(3);
        }
        ++lastSteps[last];
        beaSignsIn();
    }
    std::string summary;
    for (const auto& [step, count] : lastSteps) summary += ", " + step + " " + std::to_string(count);
    std::printf("switch-account crash loop: %d rounds, seed %u, a whole sign-out %lld ms; last step reached%s\n", rounds,
                seed, static_cast<long long>(whole.signOutTook->count()), summary.c_str());
}

// The budget file of a sign-in's folder, beside an empty notes file (its wipe ran, the
// budget's did not). Another account's data goes before the account's rows are shown or
// pulled: rows naming it, rows of an earlier build that named nobody, and a pull cursor
// alone, which would skip the account's older rows. Rows of an earlier build beside a
// notes file naming the account are its own and stay.
TEST_F(SwitchAccount, ABudgetLeftWithAnotherAccountsDataIsClearedBeforeTheNextSignsIn) {
    struct Case {
        const char* what;
        bool rows;
        bool cursor;
        const char* budgetNames;
        const char* notesNames;
        bool kept;
    };
    for (const Case& c : {Case{"rows and cursor naming Ana", true, true, ana.ulid.c_str(), nullptr, false},
                          Case{"rows naming nobody", true, false, nullptr, nullptr, false},
                          Case{"a cursor alone", false, true, ana.ulid.c_str(), nullptr, false},
                          Case{"rows naming nobody beside notes naming Bea", true, false, nullptr, kBea.ulid.c_str(), true}}) {
        SCOPED_TRACE(c.what);
        freshFolder();
        hub = openHub();
        auto& budgetDb = hub->data().budgetDb();
        if (c.rows) testkit::runTask(budgetDb.connection().write({"accounts"}, &putAnasFolio));
        if (c.cursor) testkit::runTask(budgetDb.setSyncValue(budget::kLedgerCursorKey, "2100-01-01T00:00:00.000000Z"));
        if (c.budgetNames) testkit::runTask(budgetDb.setSyncValue(budget::AppDatabase::kOwnerKey, c.budgetNames));
        if (c.notesNames) {
            testkit::runTask(hub->data().notesDb().setSyncValue(notes::AppDatabase::kOwnerKey, std::string(c.notesNames)));
        }

        signIn(kBea);
        const Ulids folios = c.kept ? Ulids({kAnasFolio, kBeasFolio}) : Ulids({kBeasFolio});
        EXPECT_TRUE(testkit::waitUntil(
            [&] {
                return ulidsIn(folder().budget(), "accounts") == folios &&
                       ulidsIn(folder().budget(), "transactions") == Ulids({kBeasExpense});
            },
            30s))
            << testing::PrintToString(ulidsIn(folder().budget(), "accounts"));
        EXPECT_EQ(testkit::runTask(budgetDb.syncValue(budget::AppDatabase::kOwnerKey)), kBea.ulid);
        ASSERT_FALSE(HasFailure());
    }
}

// A sign-out stopped before its session ended: the next start ends the session at the
// servers and clears everything before the first frame, so nothing of the account shows.
TEST_F(SwitchAccount, AStartAfterASignOutWasDecidedFinishesItFirst) {
    hub = openHub();
    signIn(ana);
    notes::NewNote note;
    note.title = std::string(kAnasMark) + " plans";
    testkit::runTask(hub->data().noteRepo().create("Ana Lima", ana.ulid, note));
    testkit::runTask(hub->data().budgetDb().connection().write({"accounts"}, &putAnasFolio));
    hub->settings().set(hub::Hub::kWipeMarkKey, std::string("1"));
    closeHub();

    hub = openHub();
    EXPECT_FALSE(hub->signedIn());
    expectNothingOfAna();
    EXPECT_TRUE(notesServer.accounts().liveRefreshTokens().empty());
    EXPECT_TRUE(budgetServer.auth().liveRefreshTokens().empty());
    for (HubApp app : {HubApp::focus, HubApp::radar}) EXPECT_TRUE(server(app).liveRefreshTokens().empty());
}

// The signed-in account's start: a file naming another account is not shown; the data
// goes (nothing tells which of it is whose) and both files then name the account.
TEST_F(SwitchAccount, AStoredAccountNeverSeesAFileNamingAnother) {
    hub = openHub();
    signIn(kBea);
    ASSERT_TRUE(testkit::waitUntil([&] { return beasBudgetArrived(); }, 30s));
    testkit::runTask(hub->data().budgetDb().setSyncValue(budget::AppDatabase::kOwnerKey, ana.ulid));
    closeHub();

    hub = openHub();
    EXPECT_TRUE(hub->signedIn());
    EXPECT_EQ(ulidsIn(folder().budget(), "accounts"), Ulids(std::set<std::string>{}));
    EXPECT_EQ(ulidsIn(folder().notes(), "notes"), Ulids(std::set<std::string>{}));
    EXPECT_EQ(testkit::runTask(hub->data().budgetDb().syncValue(budget::AppDatabase::kOwnerKey)), kBea.ulid);
    EXPECT_EQ(testkit::runTask(hub->data().notesDb().syncValue(notes::AppDatabase::kOwnerKey)), kBea.ulid);
}

}  // namespace switch_account_test
