// The view-models of the workspace window on their own: Home's greeting and glance lines
// with an injected clock, and the shell's section rules.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QTime>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "hub/focus/cloud_focus_backend.h"
#include "hub/src/ui/home_texts.h"
#include "hub/src/ui/qml/home_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/workspace_fixture.h"
#include "platform/pipe/unix_socket_transport.h"
#include "platform/sql/date_time.h"
#include "testkit/damaged_database.h"
#include "testkit/fake_focus_service.h"

namespace {

using hub::HomeModel;
using hub::HubApp;
using hub::HubUser;
using hub::ShellModel;
using hub::WorkspaceAppList;
using platform::sql::DateTime;
using namespace std::chrono_literals;

// A local wall time on a fixed day, as the clock gives it.
std::chrono::system_clock::time_point localTime(int hour, int minute) {
    // A QDateTime built without a zone is in local time, so 4:59 here is 4:59 on the wall in
    // whatever zone the tests run, and the hour rules can be checked anywhere.
    const QDateTime at(QDate(2025, 6, 12), QTime(hour, minute));
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// Finds the tile by app name rather than by row, so callers do not depend on the order of the
// list.
QString glanceOf(const WorkspaceAppList& apps, const QString& app) {
    for (int row = 0; row < apps.rowCount(); ++row) {
        const QModelIndex at = apps.index(row);
        if (apps.data(at, WorkspaceAppList::NameRole).toString() == app) {
            return apps.data(at, WorkspaceAppList::GlanceRole).toString();
        }
    }
    // This text matches no expected line, so a missing tile fails the comparison and names itself
    // in the message instead of looking like an empty glance.
    return QStringLiteral("(no %1 tile)").arg(app);
}

class WorkspaceModels : public workspace_test::WorkspaceFixture {
protected:
    // Opens the hub without a window, so the view-models can be built straight over it. Whatever
    // the hub must find when it opens, such as prepared database files or a focus pipe name, has
    // to be in place before this call.
    void signIn() {
        hub = openHub();
        const auto result = testkit::runTask(hub->signIn("ana.lima@example.com", session_test::kPassword));
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result)) << failureMessage(result);
    }
};

TEST_F(WorkspaceModels, GreetingFollowsTheLocalHourOfTheClock) {
    signIn();
    auto now = localTime(4, 59);
    // The clock captures `now` by reference, so assigning the variable moves this one model
    // through the day without rebuilding it.
    HomeModel home(hub.get(), [&] { return now; });
    // The times sit in pairs on both sides of each change: 4:59 and 5:00, 11:59 and 12:00, 17:59
    // and 18:00. The evening greeting runs on past midnight until 5:00, which is why 0:00 is still
    // evening.
    const struct {
        int hour;
        int minute;
        const char* greeting;
    } cases[] = {
        {4, 59, "Good evening, Ana"},   {5, 0, "Good morning, Ana"},     {11, 59, "Good morning, Ana"},
        {12, 0, "Good afternoon, Ana"}, {17, 59, "Good afternoon, Ana"}, {18, 0, "Good evening, Ana"},
        {23, 59, "Good evening, Ana"},  {0, 0, "Good evening, Ana"},
    };
    for (const auto& c : cases) {
        now = localTime(c.hour, c.minute);
        EXPECT_EQ(home.greeting(), c.greeting) << c.hour << ":" << c.minute;
    }
}

TEST(HomeTexts, FirstNameRules) {
    const auto user = [](std::string name, std::string username, std::string email) {
        return std::optional<HubUser>(HubUser{"01HZX8Q2V3K4M5N6P7R8S9T0AB", std::move(name), std::move(username),
                                              std::move(email), std::nullopt});
    };
    // The source is the trimmed name, then the username, then the e-mail, taking the first that is
    // not empty; the greeting uses its text up to the first space. "  Ana  Lima " is trimmed to
    // "Ana  Lima" and gives "Ana". The username is not trimmed, so " ana" is chosen but has
    // nothing before its space, and the greeting stands without a name.
    const struct {
        const char* what;
        std::optional<HubUser> user;
        const char* greeting;
    } cases[] = {
        {"first of the name", user("Ana Lima", "ana", "ana@example.com"), "Good morning, Ana"},
        {"name trimmed first", user("  Ana  Lima ", "ana", "ana@example.com"), "Good morning, Ana"},
        {"empty name: the username", user("", "ana.l", "ana@example.com"), "Good morning, ana.l"},
        {"name of spaces: the username", user("   ", "ana.l", "ana@example.com"), "Good morning, ana.l"},
        {"no name nor username: the e-mail up to a space", user("", "", "ana@example.com x"),
         "Good morning, ana@example.com"},
        {"everything empty: the word alone", user("", "", ""), "Good morning"},
        {"a username starting with a space has no first name", user("", " ana", ""), "Good morning"},
        {"nobody signed in", std::nullopt, "Good morning"},
    };
    for (const auto& c : cases) {
        // Hour 9 lies inside the morning range, so only the name part differs between cases.
        EXPECT_EQ(hub::greeting(9, c.user), c.greeting) << c.what;
    }
}

TEST(HomeTexts, GlanceLinesCountZeroOneAndMany) {
    // No value and zero are different states: without a value the line describes the app, while
    // zero says there is nothing. Only 1 takes the singular. Money is counted in minor units, so 1
    // is 0.01 and 123456 is 1,234.56, grouped by thousands, whereas plain counts are not grouped.
    const struct {
        std::optional<std::int64_t> value;
        const char* tasks;
        const char* spentUsd;
        const char* spentEur;
        const char* critical;
    } cases[] = {
        {std::nullopt, "Notes and tasks", "Spending and folios", "Spending and folios", "Security advisories"},
        {0, "Nothing due today", "Nothing spent today", "Nothing spent today", "Nothing critical"},
        {1, "1 task due today", "$0.01 spent today", "€0.01 spent today", "1 critical advisory"},
        {2, "2 tasks due today", "$0.02 spent today", "€0.02 spent today", "2 critical advisories"},
        {123456, "123456 tasks due today", "$1,234.56 spent today", "€1,234.56 spent today",
         "123456 critical advisories"},
    };
    for (const auto& c : cases) {
        const std::string what = c.value ? std::to_string(*c.value) : "no value yet";
        EXPECT_EQ(hub::tasksDueLine(c.value), c.tasks) << what;
        EXPECT_EQ(hub::spentTodayLine(c.value, "USD"), c.spentUsd) << what;
        EXPECT_EQ(hub::spentTodayLine(c.value, "EUR"), c.spentEur) << what;
        EXPECT_EQ(hub::criticalLine(c.value), c.critical) << what;
    }
}

TEST(HomeTexts, WorkspaceCurrency) {
    const HubUser withEur{"01HZX8Q2V3K4M5N6P7R8S9T0AB", "Ana", "ana", "ana@example.com", "EUR"};
    const HubUser without{"01HZX8Q2V3K4M5N6P7R8S9T0AB", "Ana", "ana", "ana@example.com", std::nullopt};
    // An explicit choice wins over the account's currency, which wins over USD. USD also answers
    // for an account without a currency and for nobody signed in.
    EXPECT_EQ(hub::workspaceCurrency("GBP", withEur), "GBP");
    EXPECT_EQ(hub::workspaceCurrency(std::nullopt, withEur), "EUR");
    EXPECT_EQ(hub::workspaceCurrency(std::nullopt, without), "USD");
    EXPECT_EQ(hub::workspaceCurrency(std::nullopt, std::nullopt), "USD");
}

// The lines follow writes to the workspace's databases at once, in the workspace currency.
TEST_F(WorkspaceModels, GlanceLinesFollowTheDatabasesLive) {
    signIn();
    const auto now = std::chrono::system_clock::now();
    // The clock is captured by value and stays frozen, so tasks dated relative to `now` remain
    // overdue or due today for the model even if the real day changes while the test runs.
    HomeModel home(hub.get(), [now] { return now; });
    ASSERT_EQ(home.currency(), "EUR") << "the account's currency, stored at sign-in";
    WorkspaceAppList& apps = *home.apps();
    EXPECT_EQ(apps.names(), QStringList({"notes", "budget", "focus", "radar"}));
    // Must come before the first wait: the counts arrive later, and once they do the line reads
    // "Nothing due today".
    EXPECT_EQ(glanceOf(apps, "notes"), "Notes and tasks") << "no count yet";
    ASSERT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "notes") == "Nothing due today"; }));
    ASSERT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "budget") == "Nothing spent today"; }));
    EXPECT_EQ(glanceOf(apps, "focus"), "Block distractions");
    EXPECT_EQ(glanceOf(apps, "radar"), "Security advisories");

    // The system clock may tick finer than a microsecond, and converting to the microsecond time
    // points used below has to round explicitly.
    const auto micros = std::chrono::floor<std::chrono::microseconds>(now);
    // Both helpers share this counter, so each row gets its own identifier and no upsert replaces
    // an earlier row. The prefixes have 25 characters and one digit completes a ULID's 26, which
    // leaves room for nine rows.
    int serial = 0;
    const auto task = [&](std::chrono::sys_time<std::chrono::microseconds> due) {
        const std::string ulid = "01J0000000TASK00000000000" + std::to_string(++serial);
        // Two days back puts the creation before the earliest due time used below, one day back.
        const DateTime created = DateTime::utc(micros - 48h);
        auto row = notes::TasksCompanion::insert(ulid, "01J0000000L1ST000000000000", "Task", created, created);
        row.set(&notes::TaskRow::dueAt, DateTime::utc(due));
        testkit::runTask(hub->data().notesDb().upsertTask(std::move(row)));
    };
    const auto expense = [&](std::int64_t minor, std::string currency) {
        budget::TransactionRow row;
        row.ulid = "01J0000000TXN000000000000" + std::to_string(++serial);
        row.accountUlid = "01J0000000ACC0UNT000000000";
        row.type = "expense";
        // Amounts are whole minor units, so 1250 with EUR stands for €12.50.
        row.amountMinor = minor;
        row.currency = std::move(currency);
        row.occurredOn = DateTime::utc(micros);
        row.updatedAt = DateTime::utc(micros);
        testkit::runTask(hub->data().budgetDb().upsertTransaction(budget::tables::transactions.toColumns(row)));
    };

    // Due a day ago and not completed, so it counts as due today although its date has passed.
    task(micros - 24h);
    EXPECT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "notes") == "1 task due today"; }));
    task(micros);
    EXPECT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "notes") == "2 tasks due today"; }))
        << "overdue and today's count together";

    // Only the second amount matches the workspace currency: the line shows 12.50, where adding
    // both regardless of currency would give 22.49.
    expense(999, "USD");
    expense(1250, "EUR");
    EXPECT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "budget") == "€12.50 spent today"; }))
        << "another currency is left out";

    // A new workspace currency watches again.
    hub->settings().set(hub::Hub::kCurrencyKey, "USD");
    hub->setThemeMode(hub::ThemeMode::light);  // any hub notification
    // The same two rows now count the other way round: the 999 minor units in USD show as $9.99
    // and the 1250 in EUR drop out. No row was written in between, so the change comes from the
    // currency alone.
    EXPECT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "budget") == "$9.99 spent today"; }));
}

TEST(HomeTexts, FocusLineByStatus) {
    const auto endsAt = focus::Timestamp(std::chrono::time_point_cast<std::chrono::microseconds>(localTime(15, 5)));
    const auto morning = focus::Timestamp(std::chrono::time_point_cast<std::chrono::microseconds>(localTime(9, 30)));
    // An end time matters only while focusing, so one left over from before is ignored. The
    // 12-hour form has no leading zero and the 24-hour form pads to two digits: 9:30 AM against
    // 09:30, and 3:05 PM against 15:05.
    const struct {
        const char* name;
        bool focusing;
        std::optional<focus::Timestamp> endsAt;
        bool use24;
        const char* line;
    } cases[] = {
        {"not focusing", false, std::nullopt, false, "Block distractions"},
        {"not focusing, an end left over", false, endsAt, false, "Block distractions"},
        {"focusing without an end", true, std::nullopt, false, "Focusing now"},
        {"focusing until the afternoon", true, endsAt, false, "Focusing until 3:05 PM"},
        {"on the 24-hour clock", true, endsAt, true, "Focusing until 15:05"},
        {"a morning end", true, morning, false, "Focusing until 9:30 AM"},
        {"a morning end, 24-hour", true, morning, true, "Focusing until 09:30"},
    };
    for (const auto& c : cases) {
        focus::FocusStatus status;
        status.focusing = c.focusing;
        status.endsAt = c.endsAt;
        EXPECT_EQ(hub::focusLine(status, c.use24), c.line) << c.name;
    }
}

// Home's Focus line follows the hub's focus controller as it reloads: on the cloud, then
// with the local service idle, focusing with and without an end, on either clock.
TEST_F(WorkspaceModels, FocusLineFollowsTheControllerLive) {
    // The process id keeps test processes running side by side off each other's socket. The name
    // must be set before signIn(), which opens the hub with its configuration.
    focusPipe = "\\\\.\\pipe\\zavrik-home-" + std::to_string(QCoreApplication::applicationPid());
    signIn();
    const auto now = localTime(14, 0);
    HomeModel home(hub.get(), [now] { return now; });
    bool use24 = false;
    // The model asks this callback for the format, so the loop below can switch clocks by changing
    // the variable.
    home.setClockFormat([&use24] { return use24; });
    WorkspaceAppList& apps = *home.apps();
    // Nothing listens on the pipe yet, so the controller has settled on the cloud.
    ASSERT_EQ(hub->focus().mode(), focus::FocusMode::cloud);
    EXPECT_EQ(glanceOf(apps, "focus"), "Block distractions");

    const platform::pipe::UnixSocketTransport transport{platform::pipe::UnixSocketOptions{}};
    // Used only to turn the hub's pipe name into the socket path, so that the fake service listens
    // exactly where the hub will connect.
    const auto socket = transport.socketPath(hub->config().focusPipe());
    ASSERT_TRUE(socket);
    testkit::FakeFocusService service(*socket);
    // These three answers stay the same for the whole loop; only status.get is replaced before
    // each refresh.
    service.on("account.status", testkit::FakeFocusService::Reply::ok({{"signed_in", false}}));
    service.on("blocklist.list", testkit::FakeFocusService::Reply::ok({{"blocklists", nlohmann::json::array()}}));
    service.on("schedule.list", testkit::FakeFocusService::Reply::ok({{"schedules", nlohmann::json::array()}}));
    const auto endsAt = focus::Timestamp(std::chrono::time_point_cast<std::chrono::microseconds>(localTime(15, 5)));

    // One model and one service go through the cases in order, so each checks a change from the
    // state before it. The last returns to idle to show that the focusing text does not linger.
    const struct {
        const char* name;
        nlohmann::json status;
        bool use24;
        const char* line;
    } cases[] = {
        {"idle", {{"state", "idle"}}, false, "Block distractions"},
        {"focusing with an end", {{"state", "focusing"}, {"ends_at", focus::cloudTimeText(endsAt)}}, false,
         "Focusing until 3:05 PM"},
        {"the same on the 24-hour clock", {{"state", "focusing"}, {"ends_at", focus::cloudTimeText(endsAt)}}, true,
         "Focusing until 15:05"},
        {"focusing without an end", {{"state", "focusing"}}, false, "Focusing now"},
        {"stopped", {{"state", "idle"}}, false, "Block distractions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use24 = c.use24;
        // The clock format and the service's answer are both set before the refresh, because the
        // line is read right after it without waiting.
        service.on("status.get", testkit::FakeFocusService::Reply::ok(c.status));
        testkit::runTask(hub->focus().refresh());
        // The service now answers, so the refresh must have moved the controller off the cloud;
        // otherwise an idle line could match without the service being asked.
        ASSERT_EQ(hub->focus().mode(), focus::FocusMode::service);
        EXPECT_EQ(glanceOf(apps, "focus"), c.line);
    }
}

TEST_F(WorkspaceModels, ADatabaseThisBuildCannotUseShowsItsAppUnavailableAndStaysUntouched) {
    // notes.sqlite from a newer version, budget.sqlite damaged.
    std::filesystem::create_directories(dataDir());
    {
        // The inner scope closes the connection, so the file is finished before its bytes are
        // copied and before the hub opens it.
        SQLite::Database newer((dataDir() / "notes.sqlite").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        newer.exec("CREATE TABLE future (x INTEGER)");
        newer.exec("PRAGMA user_version = 99");
    }
    // An SQLite file begins with a fixed 16-byte header string. These 5016 bytes begin with other
    // text, so SQLite does not accept the file as a database.
    const std::string garbage = "not a database, " + std::string(5000, '\x07');
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the hub looks at the file.
    std::ofstream(dataDir() / "budget.sqlite", std::ios::binary) << garbage;
    const std::string newerBytes = session_test::slurp(dataDir() / "notes.sqlite");

    signIn();
    HomeModel home(hub.get(), [] { return std::chrono::system_clock::now(); });
    WorkspaceAppList& apps = *home.apps();
    EXPECT_TRUE(testkit::waitUntil(
        [&] { return glanceOf(apps, "notes") == "Unavailable: its data was made by a newer version."; }));
    EXPECT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "budget") == "Unavailable: its data is damaged."; }));

    // Compared only after both tiles report their state, so the hub has already opened and refused
    // the files. Equal bytes show that it neither migrated the newer database nor recreated the
    // damaged one.
    EXPECT_EQ(session_test::slurp(dataDir() / "notes.sqlite"), newerBytes);
    EXPECT_EQ(session_test::slurp(dataDir() / "budget.sqlite"), garbage);
    // Looks for a part of a line, so whatever else the log puts around the message does not
    // matter.
    const auto logged = [](const std::string& what) {
        for (const auto& line : session_test::LogCapture::lines()) {
            if (line.find(what) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(logged("notes.sqlite is made by a newer version"));
    EXPECT_TRUE(logged("budget.sqlite is damaged"));
}

// Bytes overwritten in the middle of both files, in pages the open itself never reads: the
// damage is found at the open and named on the tiles as for a file SQLite cannot read at
// all, and the files are left as they are for the user.
TEST_F(WorkspaceModels, DamageInsideADatabaseShowsItsAppUnavailableAndKeepsTheFile) {
    std::filesystem::create_directories(dataDir());
    std::map<std::string, std::string> damaged;
    for (const std::string name : {"notes.sqlite", "budget.sqlite"}) {
        // Keeps the bytes as they are after the damage, so the final comparison would notice a
        // repair as well as a replacement.
        damaged[name] = testkit::damageInside(dataDir() / name, 99);
    }

    signIn();
    HomeModel home(hub.get(), [] { return std::chrono::system_clock::now(); });
    WorkspaceAppList& apps = *home.apps();
    EXPECT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "notes") == "Unavailable: its data is damaged."; }))
        << glanceOf(apps, "notes").toStdString();
    EXPECT_TRUE(testkit::waitUntil([&] { return glanceOf(apps, "budget") == "Unavailable: its data is damaged."; }))
        << glanceOf(apps, "budget").toStdString();
    // Runs after both tiles have named the damage, when any rewriting done by the open would show.
    for (const auto& [name, bytes] : damaged) EXPECT_EQ(session_test::slurp(dataDir() / name), bytes) << name;
}

TEST_F(WorkspaceModels, ShellSectionsFramesAndTheRadarFallBack) {
    signIn();
    ShellModel shell;
    shell.setHub(hub.get());
    // The shell starts on Home, the one section in this test without a frame, and with a help
    // topic already set.
    EXPECT_EQ(shell.sectionName(), "home");
    EXPECT_EQ(shell.helpTopic(), "sign-in");
    EXPECT_FALSE(shell.framed());

    // "tasks" is a section of its own but shares the title, frame and fade key of "notes". Help
    // and Settings belong to no app: their frame app is empty, their fade key is the section name,
    // and they offer all four apps to switch to. Inside an app's section the list leaves out that
    // app.
    const struct {
        const char* go;
        const char* title;
        const char* frameApp;
        const char* fadeKey;
        QStringList switches;
    } cases[] = {
        {"notes", "Notes", "notes", "notes", {"budget", "focus", "radar"}},
        {"tasks", "Notes", "notes", "notes", {"budget", "focus", "radar"}},
        {"budget", "Budget", "budget", "budget", {"notes", "focus", "radar"}},
        {"focus", "Focus", "focus", "focus", {"notes", "budget", "radar"}},
        {"radar", "Radar", "radar", "radar", {"notes", "budget", "focus"}},
        {"help", "Help", "", "help", {"notes", "budget", "focus", "radar"}},
        {"settings", "Settings", "", "settings", {"notes", "budget", "focus", "radar"}},
    };
    // The same shell walks through all cases, so each go() starts from the previous section rather
    // than from Home.
    for (const auto& c : cases) {
        shell.go(QString::fromLatin1(c.go));
        EXPECT_EQ(shell.sectionName(), c.go);
        EXPECT_TRUE(shell.framed()) << c.go;
        EXPECT_EQ(shell.title(), c.title) << c.go;
        EXPECT_EQ(shell.frameApp(), c.frameApp) << c.go;
        EXPECT_EQ(shell.fadeKey(), c.fadeKey) << c.go;
        EXPECT_EQ(shell.switchApps()->names(), c.switches) << c.go;
    }

    shell.openHelp("focus-install");
    EXPECT_EQ(shell.sectionName(), "help");
    EXPECT_EQ(shell.helpTopic(), "focus-install");
    // Leaves Help first, so the next go() really enters it again and shows that the topic outlives
    // the section.
    shell.go("settings");
    shell.go("help");
    EXPECT_EQ(shell.helpTopic(), "focus-install") << "going to Help keeps the last topic";

    // Radar's section goes as soon as Radar is no longer signed in, and cannot be reached.
    shell.go("radar");
    ASSERT_EQ(shell.sectionName(), "radar");
    // Takes Radar's access away while its section is showing. The checks that follow do not wait,
    // so the shell must have moved to Home by the time this call returns.
    hub->session().markNoAccess();
    EXPECT_EQ(shell.sectionName(), "home");
    EXPECT_FALSE(shell.radarBound());
    // Digit 4 is Radar's shortcut, and false tells the caller that it led nowhere.
    EXPECT_FALSE(shell.shortcut(4));
    shell.go("radar");
    EXPECT_EQ(shell.sectionName(), "home");
    shell.open("notes");
    // Notes is missing because it is the current app, and Radar because it is no longer available.
    EXPECT_EQ(shell.switchApps()->names(), QStringList({"budget", "focus"}));

    // Pages reach the same navigation through the shell's nav.
    shell.nav()->go("budget");
    EXPECT_EQ(shell.sectionName(), "budget");
    shell.nav()->openHelp("sign-in");
    EXPECT_EQ(shell.helpTopic(), "sign-in");
}

TEST(ShellShortcuts, DigitsOfTheMainRow) {
    // Digits 0 to 3 have a target whether or not Radar is bound, and 4 has one only when it is.
    // Everything else, negative numbers included, gives no target, so a caller may pass a digit
    // without checking its range first.
    const struct {
        int digit;
        bool radarBound;
        std::optional<hub::Section> target;
    } cases[] = {
        {0, false, hub::Section::home},  {1, false, hub::Section::notes}, {2, false, hub::Section::budget},
        {3, false, hub::Section::focus}, {4, false, std::nullopt},        {4, true, hub::Section::radar},
        {5, true, std::nullopt},         {9, true, std::nullopt},         {-1, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hub::shortcutTarget(c.digit, c.radarBound), c.target) << c.digit << " radar " << c.radarBound;
    }
}

}  // namespace
