// The live state of the notes app: the computed values as tables, and the scope's live
// lists, notes filter, counts, selections and settings over a real database.

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/data/activity_repository.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/note_repository.h"
#include "notes/data/providers.h"
#include "notes/data/settings.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace notestest {
namespace {

using notes::ActivityRow;
using notes::OpenCount;
using notes::TaskListRow;
using notes::TaskRow;

// The completion time and the user's own tick are set apart from each other, so that a test can
// build rows where the two disagree. The date itself is fixed because only its presence matters to
// the counts.
TaskRow taskIn(const std::string& list, bool completedAt, bool byMe) {
    TaskRow t;
    t.ulid = "T" + std::to_string(rand());
    t.taskListUlid = list;
    t.title = "x";
    if (completedAt) t.completedAt = notes::DateTime::utc(utcAt(2025, 3, 1));
    t.completedByMe = byMe;
    return t;
}

// The mode is the field the counts depend on: it decides which of a task's two completion marks is
// read.
TaskListRow listOf(const std::string& ulid, const std::string& mode) {
    TaskListRow l;
    l.ulid = ulid;
    l.title = "List " + ulid;
    l.completionMode = mode;
    return l;
}

// An OpenCount holds the open tasks first and then all tasks of a list. Lists without tasks get no
// entry, and missing data gives an empty map just as an empty vector does.
TEST(NotesValues, OpenCounts) {
    const notes::TaskListMap lists = notes::taskListByUlid(std::vector<TaskListRow>{listOf("ANY", "any"), listOf("MINE", "per_user")});
    EXPECT_TRUE(notes::taskListByUlid(std::nullopt).empty());
    EXPECT_TRUE(notes::openCounts(std::nullopt, lists).empty());  // no data yet

    const std::vector<TaskRow> tasks{
        taskIn("ANY", false, false), taskIn("ANY", true, false),
        // Per-user: only the user's own tick counts, whatever the completion time says.
        taskIn("MINE", true, false), taskIn("MINE", false, true), taskIn("MINE", false, false),
        // A list not held (archived, trashed, not loaded): not per-user.
        taskIn("GONE", true, true), taskIn("GONE", false, true)};
    // ANY goes by the completion time: one of its two tasks has it, which gives {1, 2}. MINE goes
    // by the own tick: one of three has it, which gives {2, 3} although another task carries a
    // completion time. GONE falls back to the completion time, so its second task stays open
    // despite the tick, and the result is {1, 2}.
    const notes::OpenCounts counts = notes::openCounts(tasks, lists);
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.at("ANY"), (OpenCount{1, 2}));
    EXPECT_EQ(counts.at("MINE"), (OpenCount{2, 3}));
    EXPECT_EQ(counts.at("GONE"), (OpenCount{1, 2}));
    EXPECT_TRUE(notes::openCounts(std::vector<TaskRow>{}, lists).empty());
}

// An entry counts when its verb can be acknowledged, the user has not done so yet, and the actor
// is not the user. A missing actor is not the same as an empty user id: with nobody signed in,
// such an entry still counts.
TEST(NotesValues, UnacknowledgedCount) {
    const auto entry = [](std::string verb, std::optional<std::string> actor, bool acked) {
        ActivityRow a;
        a.ulid = "A";
        a.verb = std::move(verb);
        a.actorUlid = std::move(actor);
        a.acknowledgedByMe = acked;
        return a;
    };
    struct Case {
        const char* name;
        ActivityRow row;
        std::string me;
        int count;
    } cases[] = {
        {"completed by another", entry("task.completed", "BOB", false), "ME", 1},
        {"completed by me", entry("task.completed", "ME", false), "ME", 0},
        {"acknowledged", entry("task.completed", "BOB", true), "ME", 0},
        {"not acknowledgeable", entry("note.updated", "BOB", false), "ME", 0},
        {"shared", entry("note.shared", "BOB", false), "ME", 1},
        {"reopened", entry("task.reopened", "BOB", false), "ME", 1},
        {"no actor", entry("task.completed", std::nullopt, false), "ME", 1},
        {"no actor, nobody signed in", entry("task.completed", std::nullopt, false), "", 1},
        {"nobody signed in", entry("task.completed", "ME", false), "", 1},
    };
    // Each row is counted in a list of its own, so a result is 0 or 1 and points to a single rule.
    for (const auto& c : cases)
        EXPECT_EQ(notes::unacknowledgedCount(std::vector<ActivityRow>{c.row}, c.me), c.count) << c.name;
    EXPECT_EQ(notes::unacknowledgedCount(std::nullopt, "ME"), 0);
}

// A scope over an in-memory database and a preferences file in a temporary folder. The scope is
// declared last and so destroyed first, while the preferences it was given by pointer still exist.
struct ScopeProvidersTest : ::testing::Test {
    PinnedZone zone;
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::shared_ptr<notes::AppDatabase> db = std::make_shared<notes::AppDatabase>(":memory:");
    std::shared_ptr<SessionStore> tokens = std::make_shared<SessionStore>();
    std::unique_ptr<notes::Scope> scope;

    ScopeProvidersTest() {
        notes::Scope::Inputs in;
        in.embedConfig = notes::EmbedConfig{"notes.", [] {}, std::chrono::milliseconds(0)};
        in.preferences = &prefs;
        in.database = db;
        in.tokenStore = tokens;
        // The factory hands out a null client: these tests work on the local database and need no
        // server.
        in.apiClientFactory = [] { return std::shared_ptr<notes::ApiClient>(); };
        scope = std::make_unique<notes::Scope>(std::move(in));
    }
    // Returns void because the ASSERT macros of GoogleTest can only be used in functions that do.
    template <class T>
    void waitData(notes::Live<T>& live) {
        ASSERT_TRUE(testkit::waitUntil([&] { return live.hasData(); }));
    }
};

TEST_F(ScopeProvidersTest, NotesListFollowsTheFilterAndADroppedQueryNeverLands) {
    EXPECT_EQ(scope->notesFilter().value(), (notes::NotesFilter{"", false}));
    notes::NoteRepository& repo = scope->noteRepository();
    for (const char* title : {"apple pie", "banana bread", "cherry jam"}) {
        notes::NewNote n;
        n.title = title;
        runTask(repo.create("Anna", kAnna, std::move(n)));
    }
    auto& list = scope->notes();
    // All three notes must have arrived before the handler below is connected, or the first load
    // would be recorded among the filter results.
    ASSERT_TRUE(testkit::waitUntil([&] { return list.data() && list.data()->size() == 3; }));

    std::vector<std::vector<std::string>> seen;
    // Records the titles at each change, not just the last ones, so that a result that was shown
    // briefly and then replaced is caught as well.
    QObject::connect(&list, &notes::Observable::changed, [&] {
        std::vector<std::string> titles;
        for (const auto& n : list.dataOr({})) titles.push_back(n.title.value_or(""));
        seen.push_back(titles);
    });
    // Two changes in a row: only the second query's result may arrive.
    scope->notesFilter().set(scope->notesFilter().value().withQuery("apple"));
    // Set with no wait after "apple", so the first query is overtaken before its result has been
    // delivered.
    scope->notesFilter().set(scope->notesFilter().value().withQuery("banana"));
    ASSERT_TRUE(testkit::waitUntil([&] { return !seen.empty(); }));
    // The wait above ends at the first change. This extra trip to the database gives a late
    // "apple" result the chance to turn up before the check.
    roundTrip(*db);
    for (const auto& titles : seen) EXPECT_EQ(titles, std::vector<std::string>{"banana bread"});

    // White space only is passed on and lists everything; the archive starts with "".
    scope->notesFilter().set(scope->notesFilter().value().withQuery("   "));
    // Going from one title back to three shows that the blank query was run and matched every
    // note.
    ASSERT_TRUE(testkit::waitUntil([&] { return list.data()->size() == 3; }));
    scope->notesFilter().set(notes::NotesFilter{"", true});
    // None of the notes was archived, so the archive is empty.
    ASSERT_TRUE(testkit::waitUntil([&] { return list.data()->empty(); }));
}

// Follows one plain and one per-user list from creation to completion. The counts and the list map
// are live values, so each step waits for them to catch up with the database.
TEST_F(ScopeProvidersTest, OpenCountsAndListMapFollowTheDatabase) {
    auto& counts = scope->openCounts();
    // Read before there is any data: the value is an empty map that can be used at once.
    EXPECT_TRUE(counts.value().empty());
    auto& lists = scope->taskListRepository();
    auto& tasks = scope->taskRepository();
    notes::NewTaskList perUser;
    perUser.completionMode = "per_user";
    const std::string shared = runTask(lists.create("Anna", kAnna, "Shared", perUser));
    const std::string plain = runTask(lists.create("Anna", kAnna, "Plain"));
    const std::string a = runTask(tasks.create("Anna", kAnna, plain, "one"));
    runTask(tasks.create("Anna", kAnna, plain, "two"));
    const std::string s = runTask(tasks.create("Anna", kAnna, shared, "three"));
    // A list has no entry until its tasks are counted, so count() is asked before at(), which
    // would throw on a missing key.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return counts.value().count(plain) && counts.value().at(plain) == OpenCount{2, 2} &&
               counts.value().count(shared) && scope->taskListByUlid().value().size() == 2;
    }));
    // The last argument tells whether the list is per-user: false for the plain list here, true
    // for the other one below.
    runTask(tasks.setCompleted(a, true, "Anna", kAnna, false));
    runTask(tasks.setCompleted(s, true, "Anna", kAnna, true));
    // The entries are known to exist by now, so at() is used directly. The plain list goes from
    // {2, 2} to {1, 2}, and the per-user list ends at {0, 1} through Anna's own tick.
    ASSERT_TRUE(testkit::waitUntil([&] {
        return counts.value().at(plain) == OpenCount{1, 2} && counts.value().at(shared) == OpenCount{0, 1};
    }));
    // Families live for the scope: the same object for the same ULID.
    EXPECT_EQ(&scope->tasksInList(plain), &scope->tasksInList(plain));
    waitData(scope->tasksInList(plain));
    // Still two, although "one" was completed above: finished tasks stay in the list.
    EXPECT_EQ(scope->tasksInList(plain).data()->size(), 2u);
    waitData(scope->taskList(shared));
    // The data is itself optional, hence the second step through value() to reach the row.
    EXPECT_EQ(scope->taskList(shared).data()->value().title, "Shared");
}

// Follows the badge from 2 to 1 to 0. The third row has a verb that needs no acknowledgment and is
// never part of the number.
TEST_F(ScopeProvidersTest, UnacknowledgedCountFollowsTheFeedAndTheSignedInUser) {
    exec(*db, "INSERT INTO activities (ulid, subject_type, verb, actor_ulid, created_at) VALUES "
              "('A1', 'task', 'task.completed', ?, '2025-03-01T10:00:00.000Z'), "
              "('A2', 'task', 'task.completed', ?, '2025-03-01T11:00:00.000Z'), "
              "('A3', 'note', 'note.updated', ?, '2025-03-01T12:00:00.000Z')",
         {std::string(kBen), std::string(kAnna), std::string(kBen)});
    auto& badge = scope->unacknowledgedCount();
    // Nobody signed in: every actor differs.
    ASSERT_TRUE(testkit::waitUntil([&] { return badge.value() == 2; }));
    notes::AuthUser anna;
    anna.ulid = kAnna;
    anna.name = "Anna";
    // The session is only put in the store here; restore() then reads it and signs Anna in.
    tokens->session = notes::StoredSession{"access", "refresh", anna};
    runTask(scope->auth().restore());
    // Checked with no wait, so the badge must already be right when restore() is done. Anna's own
    // A2 no longer counts, which leaves Ben's A1.
    EXPECT_EQ(badge.value(), 1);
    runTask(scope->activityRepository().acknowledge("A1"));
    ASSERT_TRUE(testkit::waitUntil([&] { return badge.value() == 0; }));
}

// Nothing selected is nullopt, not an empty string. The value set is kept as given, even one like
// "new:0" that is no ULID.
TEST_F(ScopeProvidersTest, SelectionsStartEmpty) {
    EXPECT_EQ(scope->selectedNote().value(), std::nullopt);
    EXPECT_EQ(scope->selectedTaskList().value(), std::nullopt);
    scope->selectedNote().set("new:0");
    EXPECT_EQ(scope->selectedNote().value(), "new:0");
}

TEST(NotesSettings, StoredFormsDefaultsAndPrefix) {
    testkit::TempDir dir;
    platform::prefs::Prefs prefs(dir.file("prefs.json"));
    {
        // An empty store gives the defaults: the system theme, with reminders on.
        notes::SettingsNotifier settings(prefs, "notes.");
        EXPECT_EQ(settings.state(), (notes::Settings{notes::ThemeMode::system, true}));
    }
    struct Case {
        const char* stored;
        notes::ThemeMode mode;
    } cases[] = {{"dark", notes::ThemeMode::dark}, {"light", notes::ThemeMode::light},
                 {"system", notes::ThemeMode::system}, {"Dark", notes::ThemeMode::system},
                 {"", notes::ThemeMode::system}, {"dark ", notes::ThemeMode::system}};
    // Stored names must match exactly. A capital letter, a trailing space or an empty text falls
    // back to the system theme.
    for (const auto& c : cases) {
        prefs.setString("theme_mode", c.stored);
        // A new notifier is made for each case, after the write, so that it starts from the stored
        // text.
        EXPECT_EQ(notes::SettingsNotifier(prefs, "").state().themeMode, c.mode) << c.stored;
    }
    // Without this, the theme_mode key left by the table would fail the check below that the
    // prefixed notifier writes only under its own prefix.
    prefs.clear();

    notes::SettingsNotifier embedded(prefs, "notes.");
    embedded.setThemeMode(notes::ThemeMode::dark);
    embedded.setRemindersEnabled(false);
    EXPECT_EQ(prefs.getString("notes.theme_mode"), "dark");
    EXPECT_EQ(prefs.getBool("notes.reminders_enabled"), false);
    EXPECT_FALSE(prefs.containsKey("theme_mode"));
    notes::SettingsNotifier alone(prefs, "");
    alone.setThemeMode(notes::ThemeMode::light);
    EXPECT_EQ(prefs.getString("theme_mode"), "light");
    EXPECT_EQ(alone.state().remindersEnabled, true);  // the prefixed key is not its own
}

// Fixes the order inside a setter: first the state changes, then listeners are told, then the
// value is written. The signal carries the previous state, and by the time the setter returns the
// value is stored.
TEST(NotesSettings, TheNewStateIsSeenBeforeTheWriteAndAFailedWriteKeepsIt) {
    testkit::TempDir dir;
    platform::prefs::Prefs prefs(dir.file("prefs.json"));
    notes::SettingsNotifier settings(prefs, "notes.");
    // Empty until the handler runs. The missing stored value expected below would look the same
    // had the handler not run, so it is the check on stateWhenTold that proves it did.
    std::optional<bool> storedWhenTold;
    std::optional<bool> stateWhenTold;
    QObject::connect(&settings, &notes::SettingsNotifier::changed, [&](const notes::Settings& previous) {
        EXPECT_TRUE(previous.remindersEnabled);
        stateWhenTold = settings.state().remindersEnabled;
        storedWhenTold = prefs.getBool("notes.reminders_enabled");
    });
    settings.setRemindersEnabled(false);
    EXPECT_EQ(stateWhenTold, false);
    EXPECT_EQ(storedWhenTold, std::nullopt);  // not written yet
    EXPECT_EQ(prefs.getBool("notes.reminders_enabled"), false);

    // A store that cannot write: the setter does not throw and the state has changed.
    std::ofstream(dir.file("blocker")) << "a file where a folder should be";
    // The path leads through a regular file as if it were a folder, so the preferences file cannot
    // be created there.
    platform::prefs::Prefs broken(dir.file("blocker") + "/prefs.json");
    notes::SettingsNotifier stuck(broken, "");
    EXPECT_NO_THROW(stuck.setThemeMode(notes::ThemeMode::dark));
    EXPECT_EQ(stuck.state().themeMode, notes::ThemeMode::dark);
}

// A scope can be built without preferences. The exception comes only when the settings are asked
// for.
TEST(NotesSettings, ScopeSettingsNeedPreferences) {
    notes::Scope scope(notes::Scope::Inputs{});
    EXPECT_THROW(scope.settings(), notes::MissingPreferences);
}

}  // namespace
}  // namespace notestest
