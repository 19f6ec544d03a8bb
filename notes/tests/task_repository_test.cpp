/*
 * Drives the task and list repositories against a real in-memory database and checks what ends up
 * stored. The tests run a repository coroutine to its end, then usually read the row back through
 * the database itself, so a wrong write cannot hide behind the repository's own reads. Both
 * repositories take the time from one manual clock, which lets stored times be compared exactly
 * and moved between two calls. The last test needs no database: it checks the overdue and
 * permission rules on plain row values.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/data/state_error.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes_db_support.h"

using namespace notestest;
using notes::NewTask;
using notes::NewTaskList;
using notes::TaskEdit;
using notes::TaskListChange;
using notes::TaskListRepository;
using notes::TaskListRow;
using notes::TaskRepository;
using notes::TaskRow;

namespace {

// Keeps the order of the rows, so comparing the result checks the sorting as well as which rows
// are there.
template <class R>
std::vector<std::string> ulidsOf(const std::vector<R>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.ulid);
    return out;
}

// Members are built from top to bottom and destroyed in reverse. The zone is therefore pinned
// before a local time is made, and the database exists before the repositories built on it and
// outlives them.
class TaskRepos : public ::testing::Test {
protected:
    PinnedZone zone;
    TestClock clock;
    // SQLite drops an in-memory database when its connection closes, and GoogleTest builds a new
    // fixture for each test, so the row counts in a test start from zero.
    notes::AppDatabase db{":memory:"};
    // The lambda reads clock.now when it is called, not when the repository is built, so
    // clock.advance affects the next write.
    TaskListRepository lists{db, [this] { return clock.now; }};
    TaskRepository tasks{db, [this] { return clock.now; }};

    DateTime now() const { return DateTime::local(clock.now); }
    // The ulid must belong to a stored row, because the result is dereferenced unchecked. Trashed
    // rows are found as well: the trash test reads deletedAt this way.
    TaskRow task(const std::string& ulid) { return *runTask(db.taskByUlid(ulid)); }
    TaskListRow list(const std::string& ulid) { return *runTask(db.taskListByUlid(ulid)); }
    std::string newTask(const std::string& listUlid, const std::string& title) {
        return runTask(tasks.create("Ann", "01ME", listUlid, title));
    }
    // Counts trashed rows too. The table name is joined into the SQL because a parameter can stand
    // for a value but not for an identifier, so pass a literal from the test.
    std::int64_t rowCount(const char* table) {
        return runTask(db.executor().read(
            [](SQLite::Database& c, const std::string& name) {
                return c.execAndGet("SELECT COUNT(*) FROM " + name).getInt64();
            },
            std::string(table)));
    }
};

// The message of the exception a task fails with, or "" when it does not fail.
template <class T>
std::string failureOf(QCoro::Task<T> task) {
    // A failure with an empty message would look like success here, so callers compare with the
    // exact text they expect.
    try {
        runTask(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Compares the whole row with a TaskListRow that has just the ulid, title, owner and times filled
// in. A default that changes in the row type or in the table, but not in both, fails here.
TEST_F(TaskRepos, NewListTakesTheDefaultsAndNeedsATitle) {
    const auto ulid = runTask(lists.create("Ann", "01ME", "  Chores "));
    TaskListRow expected;
    expected.ulid = ulid;
    expected.title = "Chores";
    expected.ownerUlid = "01ME";
    expected.ownerName = "Ann";
    expected.createdAt = now();
    expected.updatedAt = now();
    // "default", "any", "owner", shares "[]", not archived, version 1, dirty
    EXPECT_EQ(list(ulid), expected);

    NewTaskList shared;
    shared.color = "teal";
    shared.completionMode = "per_user";
    const auto other = runTask(lists.create("Ann", "01ME", "Team", shared));
    EXPECT_TRUE(list(other).isPerUser());
    EXPECT_EQ(list(other).color, "teal");

    try {
        // The title is trimmed before it is checked, so spaces around a tab count as no title. The
        // final count of 2 shows that the refused call left no row beside the two lists above.
        runTask(lists.create("Ann", "01ME", " \t "));
        ADD_FAILURE() << "created a list without a title";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "A list needs a title.");
    }
    EXPECT_EQ(rowCount("task_lists"), 2);
}

TEST_F(TaskRepos, ListUpdateKeepsWhatItIsNotGiven) {
    NewTaskList options;
    options.color = "teal";
    options.completionMode = "per_user";
    const auto ulid = runTask(lists.create("Ann", "01ME", "Old", options));
    // Without this step updatedAt would equal createdAt, and the check below could not tell
    // whether the update wrote it.
    clock.advance(std::chrono::minutes(1));

    // Passes no TaskListChange, so color and mode must survive. The title is trimmed, and the
    // version goes from 1 to 2.
    runTask(lists.update(ulid, " New "));
    TaskListRow r = list(ulid);
    EXPECT_EQ(r.title, "New");
    EXPECT_EQ(r.color, "teal");
    EXPECT_EQ(r.completionMode, "per_user");
    EXPECT_EQ(r.version, 2);
    EXPECT_EQ(r.updatedAt, now());

    TaskListChange change;
    change.completionMode = "any";
    runTask(lists.update(ulid, "New", change));
    EXPECT_EQ(list(ulid).completionMode, "any");

    // Comparing whole rows shows that a refused title changes nothing, not even the version or
    // updatedAt.
    const TaskListRow before = list(ulid);
    EXPECT_EQ(failureOf(lists.update(ulid, "   ")), "A list needs a title.");
    EXPECT_EQ(list(ulid), before);
}

TEST_F(TaskRepos, ChangesToMissingRowsFailWithTheirMessages) {
    const std::string missing = "01MISSING00000000000000000";
    // Holds functions instead of started tasks, so a call begins inside the try block below and
    // its exception is caught there, whether it comes at once or while the task runs.
    const std::vector<std::pair<std::function<QCoro::Task<>()>, std::string>> calls = {
        {[&] { return lists.update(missing, "Title"); }, "Unknown list: " + missing},
        {[&] { return lists.softDelete(missing); }, "Unknown list: " + missing},
        {[&] { TaskEdit e; e.title = "Title"; return tasks.update(missing, e); }, "Unknown task: " + missing},
        {[&] { return tasks.setCompleted(missing, true, "Ann", "01ME", false); }, "Unknown task: " + missing},
        {[&] { return tasks.softDelete(missing); }, "Unknown task: " + missing},
    };
    for (const auto& [call, message] : calls) {
        SCOPED_TRACE(message);
        try {
            runTask(call());
            ADD_FAILURE() << "no error";
        } catch (const notes::StateError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // An update or a trashing of an unknown ulid must not create a row, so both tables stay empty.
    EXPECT_EQ(rowCount("task_lists") + rowCount("tasks"), 0);
}

TEST_F(TaskRepos, NewTasksGoAfterEveryTaskTheListHasHad) {
    const auto listUlid = runTask(lists.create("Ann", "01ME", "Groceries"));
    EXPECT_EQ(task(newTask(listUlid, "first")).position, 0);

    const auto other = runTask(lists.create("Ann", "01ME", "Other"));
    // The highest position belongs to the trashed row. The next task gets 5 + 1 = 6; the live rows
    // alone would give 2, and a plain row count would give 3.
    const std::vector<std::tuple<std::string, std::int64_t, bool>> existing = {
        {"01P0", 0, false}, {"01P1", 1, false}, {"01P5", 5, true}};
    for (const auto& [ulid, position, trashed] : existing) {
        // Qualified because the fixture's own task() hides the helper of the same name.
        auto row = notestest::task(ulid, other, clock.now);
        row.set(&TaskRow::position, position);
        if (trashed) row.set(&TaskRow::deletedAt, now());
        runTask(db.upsertTask(row));
    }
    EXPECT_EQ(task(newTask(other, "next")).position, 6);

    // Creations that overlap still get positions of their own.
    auto a = tasks.create("Ann", "01ME", other, "a");
    // Both creations are started before either is waited for. If the highest position were read
    // apart from the insert, both could see 6 and take 7.
    auto b = tasks.create("Ann", "01ME", other, "b");
    const auto first = runTask(std::move(a));
    const auto second = runTask(std::move(b));
    EXPECT_EQ(task(first).position, 7);
    EXPECT_EQ(task(second).position, 8);
}

TEST_F(TaskRepos, CreateCleansItsInput) {
    const auto listUlid = runTask(lists.create("Ann", "01ME", "List"));
    struct Case {
        const char* name;
        std::int64_t priority;
        std::optional<std::string> notes;
        std::int64_t storedPriority;
        std::optional<std::string> storedNotes;
    };
    // Priorities are clamped to 0 to 3, so 7 is stored as 3 and -2 as 0. Notes are trimmed, and
    // blank ones are stored as no notes instead of an empty string.
    const std::vector<Case> cases = {
        {"above the range", 7, "  buy oat milk ", 3, "buy oat milk"},
        {"below the range", -2, "   ", 0, std::nullopt},
        {"in the range", 2, std::nullopt, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewTask options;
        options.priority = c.priority;
        options.notes = c.notes;
        options.dueAt = DateTime::local(utcAt(2025, 3, 20, 17));
        options.reminderLeadMinutes = 15;
        const auto ulid = runTask(tasks.create("Ann", "01ME", listUlid, " Call ", options));
        const TaskRow r = task(ulid);
        EXPECT_EQ(r.title, "Call");
        EXPECT_EQ(r.priority, c.storedPriority);
        EXPECT_EQ(r.notes, c.storedNotes);
        EXPECT_EQ(r.dueAt, options.dueAt);
        // A lead time alone does not make a reminder, even beside a due time; the 15 minutes are
        // still stored.
        EXPECT_FALSE(r.reminderAt);
        EXPECT_EQ(r.reminderLeadMinutes, 15);
        EXPECT_EQ(r.createdByUlid, "01ME");
        EXPECT_EQ(r.createdByName, "Ann");
        EXPECT_EQ(r.taskListUlid, listUlid);
        EXPECT_EQ(r.version, 1);
        EXPECT_TRUE(r.dirty);
        EXPECT_FALSE(r.completedByMe);
        EXPECT_EQ(r.assigneesJson, "[]");
    }
    EXPECT_EQ(failureOf(tasks.create("Ann", "01ME", listUlid, "  ")), "A task needs a title.");
    // One row from each of the three cases; the blank title added none.
    EXPECT_EQ(rowCount("tasks"), 3);
}

TEST_F(TaskRepos, UpdateWritesTitleAndNotesAndKeepsTimesUnlessCleared) {
    const auto listUlid = runTask(lists.create("Ann", "01ME", "List"));
    NewTask options;
    options.notes = "old notes";
    options.dueAt = DateTime::local(utcAt(2025, 3, 20, 17));
    options.reminderAt = DateTime::local(utcAt(2025, 3, 20, 16));
    options.priority = 1;
    const auto ulid = runTask(tasks.create("Ann", "01ME", listUlid, "Call", options));

    // Carries a title alone. Missing notes erase the stored ones, while a missing due time,
    // reminder or priority leaves the stored value, so a caller that wants to keep the notes must
    // pass them.
    TaskEdit keep;
    keep.title = "Call Bob";
    runTask(tasks.update(ulid, keep));
    TaskRow r = task(ulid);
    EXPECT_EQ(r.title, "Call Bob");
    EXPECT_FALSE(r.notes);  // notes are always written
    EXPECT_EQ(r.dueAt, options.dueAt);
    EXPECT_EQ(r.reminderAt, options.reminderAt);
    EXPECT_EQ(r.priority, 1);
    EXPECT_EQ(r.version, 2);

    // Gives a new value and a clear flag for the same field. The flag wins: notes, due time and
    // reminder all end up empty.
    TaskEdit clear;
    clear.title = "Call Bob";
    clear.notes = "keep me";
    clear.clearNotes = true;
    clear.dueAt = DateTime::local(utcAt(2025, 4, 1));
    clear.clearDue = true;
    clear.reminderAt = DateTime::local(utcAt(2025, 4, 1));
    clear.clearReminder = true;
    // Clamped as on creation: 9 is stored as 3.
    clear.priority = 9;
    clear.reminderLeadMinutes = 60;
    runTask(tasks.update(ulid, clear));
    r = task(ulid);
    EXPECT_FALSE(r.notes);
    EXPECT_FALSE(r.dueAt);
    EXPECT_FALSE(r.reminderAt);
    EXPECT_EQ(r.priority, 3);
    EXPECT_EQ(r.reminderLeadMinutes, 60);

    const TaskRow before = task(ulid);
    TaskEdit blank;
    blank.title = " ";
    EXPECT_EQ(failureOf(tasks.update(ulid, blank)), "A task needs a title.");
    EXPECT_EQ(task(ulid), before);
}

TEST_F(TaskRepos, TickingFollowsTheListsCompletionMode) {
    const auto listUlid = runTask(lists.create("Ann", "01ME", "List"));
    const DateTime earlier = DateTime::local(utcAt(2025, 3, 1));
    // Names the expected completion time, because the tick's own time is known only after the
    // clock has moved inside the loop.
    enum class At { None, Earlier, Now };
    struct Expect {
        bool byMe;
        std::string pending;
        At at;
        std::optional<std::string> byUlid, byName;
    };
    struct Case {
        const char* name;
        // Passed to setCompleted as its last argument, and this is what decides. The list itself
        // is created once, with the default mode, for all the cases.
        bool perUser;
        bool completed;
        Expect expect;
    };
    // Every task starts completed by Bob at `earlier`.
    const std::vector<Case> cases = {
        {"any list, tick", false, true, {true, "complete", At::Now, "01ME", "Ann"}},
        {"any list, reopen", false, false, {false, "reopen", At::None, std::nullopt, std::nullopt}},
        {"per-user list, tick", true, true, {true, "complete", At::Earlier, "01BOB", "Bob"}},
        {"per-user list, reopen", true, false, {false, "reopen", At::None, "01BOB", "Bob"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ulid = newTask(listUlid, c.name);
        // Written past the repository, so the version stays 1 and the row is not dirty. Version 2
        // and the dirty flag at the end can then come from the tick alone.
        notes::TasksCompanion done;
        done.set(&TaskRow::completedAt, earlier)
            .set(&TaskRow::completedByUlid, "01BOB")
            .set(&TaskRow::completedByName, "Bob")
            .set(&TaskRow::completedByMe, c.completed)
            .set(&TaskRow::dirty, false);
        runTask(db.executor().write({"tasks"}, [](SQLite::Database& cn, const notes::TasksCompanion& change,
                                                  const std::string& key) { platform::sql::update(cn, change, {key}); },
                                    done, ulid));
        clock.advance(std::chrono::minutes(1));

        // The flag already has the value asked for; the tick still counts as a change.
        runTask(tasks.setCompleted(ulid, c.completed, "Ann", "01ME", c.perUser));
        const TaskRow r = task(ulid);
        EXPECT_EQ(r.completedByMe, c.expect.byMe);
        EXPECT_EQ(r.pendingCompletion, c.expect.pending);
        // In per-user mode a tick leaves Bob's completion time as it was. A reopen clears the time
        // but keeps his ulid and name, whereas an "any" list clears all three.
        const std::optional<DateTime> at = c.expect.at == At::Now       ? std::optional(now())
                                           : c.expect.at == At::Earlier ? std::optional(earlier)
                                                                        : std::nullopt;
        EXPECT_EQ(r.completedAt, at);
        EXPECT_EQ(r.completedByUlid, c.expect.byUlid);
        EXPECT_EQ(r.completedByName, c.expect.byName);
        EXPECT_EQ(r.version, 2);
        EXPECT_TRUE(r.dirty);
        EXPECT_EQ(r.updatedAt, now());
    }
}

TEST_F(TaskRepos, TrashAndSharingShapeTheLiveLists) {
    const auto mine = runTask(lists.create("Ann", "01ME", "Mine"));
    clock.advance(std::chrono::minutes(1));
    const auto theirs = runTask(lists.create("Ann", "01ME", "Theirs"));
    // Uses the ulid of the list just created, so the upsert turns that row into an archived list
    // shared with "write" permission. It then leaves the live lists but still shows among the
    // shared ones.
    notes::TaskListsCompanion foreign;
    foreign.set(&TaskListRow::ulid, theirs).set(&TaskListRow::title, "Theirs").set(&TaskListRow::permission, "write")
        .set(&TaskListRow::archived, true).set(&TaskListRow::createdAt, now()).set(&TaskListRow::updatedAt, now());
    runTask(db.upsertTaskList(foreign));

    // Declared before the watch handles, so the recorders are destroyed after them and a callback
    // cannot reach a recorder that is gone.
    Recorder<std::vector<TaskListRow>> live, shared;
    Recorder<std::optional<TaskListRow>> one;
    auto w1 = lists.watch(live.onValue());
    auto w2 = lists.watchSharedWithMe(shared.onValue());
    auto w3 = lists.watchOne(mine, one.onValue());
    ASSERT_TRUE(live.waitFor(1) && shared.waitFor(1) && one.waitFor(1));
    EXPECT_EQ(ulidsOf(live.last()), std::vector<std::string>{mine});  // the archived list is left out
    EXPECT_EQ(ulidsOf(shared.last()), std::vector<std::string>{theirs});

    const auto taskUlid = newTask(mine, "Task");
    Recorder<std::vector<TaskRow>> inList;
    auto w4 = tasks.watchIn(mine, inList.onValue());
    ASSERT_TRUE(inList.waitFor(1));
    EXPECT_EQ(ulidsOf(inList.last()), std::vector<std::string>{taskUlid});

    runTask(tasks.softDelete(taskUlid));
    runTask(lists.softDelete(mine));
    // Deliveries arrive some time after the writes have finished, so the test waits for the state
    // it wants instead of counting deliveries.
    ASSERT_TRUE(testkit::waitUntil([&] { return live.last().empty() && inList.last().empty(); }));
    // Watching one list goes on delivering it once trashed, now with deletedAt set; the live lists
    // simply drop it.
    ASSERT_TRUE(testkit::waitUntil([&] { return one.last() && one.last()->deletedAt; }));
    EXPECT_TRUE(task(taskUlid).dirty);
    EXPECT_EQ(task(taskUlid).deletedAt, now());
}

TEST(TaskRowProperties, OverdueOnlyWhenDueHasPassedAndNotCompleted) {
    PinnedZone zone;
    const Micros due = utcAt(2025, 3, 14, 17);
    struct Case {
        const char* name;
        std::optional<Micros> dueAt;
        bool completed;
        Micros now;
        bool overdue;
    };
    // The comparison is strict: at the due time itself a task is not overdue yet, one second later
    // it is. A completed task is not overdue however late it gets.
    const std::vector<Case> cases = {
        {"no due time", std::nullopt, false, due + std::chrono::hours(1), false},
        {"completed", due, true, due + std::chrono::hours(1), false},
        {"due later", due, false, due - std::chrono::seconds(1), false},
        {"due right now", due, false, due, false},
        {"one second past", due, false, due + std::chrono::seconds(1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TaskRow row;
        if (c.dueAt) row.dueAt = DateTime::local(*c.dueAt);
        if (c.completed) row.completedAt = DateTime::local(due);
        EXPECT_EQ(row.isOverdue(c.now), c.overdue);
    }
    TaskListRow list;
    list.permission = "read";
    EXPECT_FALSE(list.canEdit());
    EXPECT_FALSE(list.isOwner());
    list.permission = "write";
    EXPECT_TRUE(list.canEdit());
}
