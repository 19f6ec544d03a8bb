// The task screens' models over a real database: the Tasks tab's sections and selection,
// one list's quick add, ticks, completed section, more menu and trash, the task form and
// the list sheet, and the reminders tab. A fixed clock and Berlin time throughout.

#include <future>

#include <qcoro/qcorosignal.h>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/features/reminders_screen_model.h"
#include "notes/features/task_form_model.h"
#include "notes/features/task_list_screen_model.h"
#include "notes/features/task_list_sheet_model.h"
#include "notes/features/tasks_screen_model.h"
#include "screens_support.h"

namespace notestest {
namespace {

using namespace notes;

// Base for the screen tests: it supplies the models' callbacks and records what they were asked to
// do, so a test can check a form or dialog request without any view. The database, scope and
// router come from ScreensFixture.
struct TaskScreens : ScreensFixture {
    // Friday 14 March 2025, 09:30 in Berlin.
    Micros now = utcAt(2025, 3, 14, 8, 30);
    // Reads `now` on each call, so models built with this clock follow the member.
    TaskTilesModel::Clock clock = [this] { return now; };
    std::vector<TaskFormRequest> forms;
    std::vector<std::optional<TaskListRow>> listSheets;
    std::vector<QString> confirmations;
    // Read when the confirmation is asked, so set it before the call that asks.
    bool confirmAnswer = true;
    // Counts onClose calls. A list shown in a pane closes this way, while a list on its own page
    // leaves through the router.
    int closed = 0;

    std::string newList(const std::string& title, const std::string& mode = "any") {
        NewTaskList options;
        options.completionMode = mode;
        return runTask(scope->taskListRepository().create("Anna", kAnna, title, options));
    }
    // A list that Ben owns and shares with the user at `permission`.
    std::string theirList(const std::string& title, const std::string& permission, const std::string& mode = "any") {
        // Creates the list as Anna's own first and then rewrites owner and permission in SQL,
        // because create makes the caller the owner.
        const std::string ulid = newList(title, mode);
        exec(*db, "UPDATE task_lists SET permission = ?2, owner_name = 'Ben', owner_ulid = ?3 WHERE ulid = ?1",
             {ulid, permission, std::string(kBen)});
        return ulid;
    }
    std::string addTask(const std::string& list, const std::string& title, NewTask options = {}) {
        return runTask(scope->taskRepository().create("Anna", kAnna, list, title, std::move(options)));
    }
    // Goes round twice because handling the first results can queue more database work, such as a
    // watch reading its rows again after a write. The second round picks that up.
    void settle() {
        roundTrip(*db);
        testkit::drainEvents();
        roundTrip(*db);
        testkit::drainEvents();
    }
    TaskListScreenModel::Options screenOptions(const std::string& ulid, bool inPane = false) {
        TaskListScreenModel::Options o;
        o.ulid = ulid;
        o.inPane = inPane;
        o.clock = clock;
        o.onClose = [this] { ++closed; };
        // A QCoro task starts running when it is called, and this one does not suspend, so the
        // model has its answer at once. The test for a late answer replaces this callback with one
        // that waits.
        o.confirm = [this](QString title, QString, QString) -> QCoro::Task<bool> {
            confirmations.push_back(title);
            co_return confirmAnswer;
        };
        o.openTaskForm = [this](TaskFormRequest r) -> QCoro::Task<> {
            forms.push_back(std::move(r));
            co_return;
        };
        o.openListSheet = [this](std::optional<TaskListRow> existing) -> QCoro::Task<> {
            listSheets.push_back(std::move(existing));
            co_return;
        };
        return o;
    }
    // Settles before returning, so the list and its tasks are loaded when the test makes its first
    // check.
    std::unique_ptr<TaskListScreenModel> listScreen(const std::string& ulid, bool inPane = false) {
        auto m = std::make_unique<TaskListScreenModel>(*scope, &router, screenOptions(ulid, inPane));
        settle();
        return m;
    }
    static std::vector<std::string> titles(const TaskTilesModel& tiles) {
        std::vector<std::string> out;
        for (const auto& e : tiles.entries()) out.push_back(e.task.title);
        return out;
    }
    // A NULL column comes back as the text "<null>", which is what the tests compare with.
    std::string column(const std::string& sql, const std::string& ulid) { return storedText(*db, sql, ulid); }
};

// ---- Task rows ----

TEST(TaskTiles, AddedAndRemovedRowsAreInsertsAndRemovesNotAReset) {
    TaskTilesModel tiles([] { return utcAt(2025, 3, 14, 8, 30); });
    const auto entries = [](std::vector<std::string> ulids) {
        std::vector<TaskTileEntry> out;
        for (auto& u : ulids) {
            TaskTileEntry e;
            e.task.ulid = u;
            e.task.title = u;
            out.push_back(std::move(e));
        }
        return out;
    };
    tiles.setEntries(entries({"A", "B", "C"}));
    // The spies are attached after the first fill, so they count just what the later calls cause.
    QSignalSpy resets(&tiles, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&tiles, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&tiles, &QAbstractItemModel::rowsRemoved);
    // B leaves and D arrives while A and C stay in order, which gives one remove and one insert.
    tiles.setEntries(entries({"A", "C", "D"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removes.count(), 1);
    EXPECT_EQ(inserts.count(), 1);
    std::vector<std::string> shown;
    // Reads through rowCount and data as a view does, not through entries().
    for (int i = 0; i < tiles.rowCount(); ++i)
        shown.push_back(tiles.data(tiles.index(i), TaskTilesModel::UlidRole).toString().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "C", "D"}));
    // A new order of the same rows is a reset.
    tiles.setEntries(entries({"D", "A", "C"}));
    // The rows were the same three and only their order changed, which is announced as a reset
    // instead of moves.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(tiles.count(), 3);
}

// What a view hears when the rows change: removes, inserts and whole-row changes by row
// range, the clock-bound meta refresh, or a reset.
TEST(TaskTiles, ChangesReachTheViewsAsTheSmallestSteps) {
    // The first letter becomes the ulid and the whole text the title, so "C" and "C*" are the same
    // task with different titles.
    const auto entries = [](const std::vector<std::string>& rows) {
        std::vector<TaskTileEntry> out;
        for (const auto& r : rows) {
            // "C*" is row C with a new title.
            TaskTileEntry e;
            e.task.ulid = r.substr(0, 1);
            e.task.title = r;
            out.push_back(std::move(e));
        }
        return out;
    };
    struct Case {
        std::vector<std::string> from, to;
        // Row numbers are those of the model at that step. From A B C D E to A E* F G: "remove
        // 1-3" takes B, C and D and leaves A E; "insert 2-3" adds F and G; "change 1-1" is E at
        // its new place; "meta 0-3" covers the four rows left. With no rows left there is no meta
        // step.
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        // A tick in a long list: one row leaves, nothing else is touched.
        {{"A", "B", "C", "D", "E"}, {"A", "C", "D", "E"}, {"remove 1-1", "meta 0-3"}},
        {{"A", "C", "D", "E"}, {"A", "B", "C", "D", "E"}, {"insert 1-1", "meta 0-4"}},
        {{"A", "B", "C"}, {"A", "B", "C*"}, {"change 2-2", "meta 0-2"}},
        {{"A", "B", "C"}, {"A", "B", "C"}, {"meta 0-2"}},
        // Neighbouring rows go in one step; a changed row beside them is its own.
        {{"A", "B", "C", "D", "E"}, {"A", "E*", "F", "G"}, {"remove 1-3", "insert 2-3", "change 1-1", "meta 0-3"}},
        {{"A", "B", "C", "D"}, {"A*", "B", "C*", "D*"}, {"change 0-0", "change 2-3", "meta 0-3"}},
        {{}, {"A", "B"}, {"insert 0-1", "meta 0-1"}},
        {{"A", "B"}, {}, {"remove 0-1"}},
        // A new order of the same rows.
        {{"A", "B", "C"}, {"C", "A", "B"}, {"reset"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from) + " -> " + ::testing::PrintToString(c.to));
        TaskTilesModel tiles([] { return utcAt(2025, 3, 14, 8, 30); });
        // Filled before the handlers are connected, so `heard` holds just the step from c.from to
        // c.to.
        tiles.setEntries(entries(c.from));
        std::vector<std::string> heard;
        const auto span = [](const char* what, int first, int last) {
            return std::string(what) + " " + std::to_string(first) + "-" + std::to_string(last);
        };
        QObject::connect(&tiles, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) {
            heard.push_back(span("remove", first, last));
        });
        QObject::connect(&tiles, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            heard.push_back(span("insert", first, last));
        });
        QObject::connect(&tiles, &QAbstractItemModel::modelReset, [&] { heard.push_back("reset"); });
        QObject::connect(&tiles, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                             // Tells the two kinds of dataChanged apart. The clock-bound refresh
                             // names exactly these roles, in this order; an empty list is Qt's way
                             // of saying that all roles may have changed. Anything else fails the
                             // check below.
                             const bool meta = roles == QList<int>{TaskTilesModel::MetaRole, TaskTilesModel::AlarmingRole};
                             EXPECT_TRUE(meta || roles.isEmpty());
                             heard.push_back(span(meta ? "meta" : "change", top.row(), bottom.row()));
                         });
        tiles.setEntries(entries(c.to));
        EXPECT_EQ(heard, c.heard);
        std::vector<std::string> shown;
        for (int i = 0; i < tiles.rowCount(); ++i)
            shown.push_back(tiles.data(tiles.index(i), TaskTilesModel::TitleRole).toString().toStdString());
        // The titles carry the "*", so this also proves that changed rows took their new content
        // and did not merely announce it.
        EXPECT_EQ(shown, c.to);
        EXPECT_EQ(tiles.count(), static_cast<int>(c.to.size()));
    }
}

// Ticks move rows between the open and the completed sections in list order, and the
// rows that stay are never announced as changed.
TEST_F(TaskScreens, TicksMoveOnlyTheTickedRowsBetweenTheSections) {
    const std::string list = newList("Errands");
    std::vector<std::string> tasks;
    for (const char* title : {"Bread", "Milk", "Stamps", "Keys", "Plants"}) tasks.push_back(addTask(list, title));
    auto screen = listScreen(list);
    TaskTilesModel& open = *screen->openTasks();
    TaskTilesModel& done = *screen->doneTasks();
    ASSERT_EQ(titles(open), (std::vector<std::string>{"Bread", "Milk", "Stamps", "Keys", "Plants"}));
    QSignalSpy resets(&open, &QAbstractItemModel::modelReset);
    QSignalSpy removes(&open, &QAbstractItemModel::rowsRemoved);
    // Counts dataChanged signals without a role list. The meta refresh names its roles and is left
    // out, since it may reach rows that stay.
    int wholeRowChanges = 0;
    QObject::connect(&open, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                         if (roles.isEmpty()) ++wholeRowChanges;
                     });

    // Keys is ticked before Milk, yet the completed section shows Milk first: it follows the order
    // of the list, not the order of ticking.
    screen->toggle(QString::fromStdString(tasks[3]), true);
    settle();
    screen->toggle(QString::fromStdString(tasks[1]), true);
    settle();
    EXPECT_EQ(titles(open), (std::vector<std::string>{"Bread", "Stamps", "Plants"}));
    EXPECT_EQ(titles(done), (std::vector<std::string>{"Milk", "Keys"}));
    EXPECT_EQ(screen->completedTitle(), "2 completed");
    // One remove for each tick. Reading the stored rows back afterwards must not announce the move
    // again.
    EXPECT_EQ(removes.count(), 2);

    // Keys returns to its old place between Stamps and Plants instead of going to the end.
    screen->toggle(QString::fromStdString(tasks[3]), false);
    settle();
    EXPECT_EQ(titles(open), (std::vector<std::string>{"Bread", "Stamps", "Keys", "Plants"}));
    EXPECT_EQ(titles(done), (std::vector<std::string>{"Milk"}));
    EXPECT_EQ(open.count(), 4);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(wholeRowChanges, 0);

    // Hiding and showing the completed ones keeps the open rows as they are.
    screen->toggleCompleted();
    EXPECT_EQ(done.count(), 0);
    screen->toggleCompleted();
    EXPECT_EQ(titles(done), (std::vector<std::string>{"Milk"}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(wholeRowChanges, 0);
}

// ---- Tasks tab ----

TEST_F(TaskScreens, ListsSplitIntoMineAndSharedAndSectionsWithoutListsAreLeftOut) {
    TasksScreenModel m(*scope, &router, {});
    settle();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.rowCount(), 0);

    // Joins section and title of each row in display order, so one comparison covers the grouping,
    // the order and the absence of a section without lists.
    const auto sections = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < m.rowCount(); ++i)
            out.push_back(m.data(m.index(i), TasksScreenModel::SectionRole).toString().toStdString() + ": " +
                          m.data(m.index(i), TasksScreenModel::TitleRole).toString().toStdString());
        return out;
    };
    theirList("Chores", "write", "per_user");
    settle();
    EXPECT_FALSE(m.empty());
    EXPECT_EQ(sections(), (std::vector<std::string>{"Shared with me: Chores"}));

    const std::string mine = newList("Groceries");
    addTask(mine, "Milk");
    const std::string done = addTask(mine, "Eggs");
    // Completed through the repository, without a screen, so the tab's counts must follow the
    // stored rows. The last argument says that the list is not per-user.
    runTask(scope->taskRepository().setCompleted(done, true, "Anna", kAnna, false));
    settle();
    EXPECT_EQ(sections(), (std::vector<std::string>{"My lists: Groceries", "Shared with me: Chores"}));
    EXPECT_EQ(m.data(m.index(0), TasksScreenModel::MetaRole).toString(), "1 open · 1 done");
    EXPECT_EQ(m.data(m.index(0), TasksScreenModel::OpenCountRole).toInt(), 1);
    // The parts appear as they apply: no tasks, a checkbox for each person, and owned by someone
    // else.
    EXPECT_EQ(m.data(m.index(1), TasksScreenModel::MetaRole).toString(), "Empty · each person · shared");
    EXPECT_TRUE(m.data(m.index(1), TasksScreenModel::PerUserRole).toBool());
}

TEST_F(TaskScreens, WideSelectsAndNarrowOpensThePage) {
    const std::string a = newList("A");
    const std::string b = newList("B");
    TasksScreenModel m(*scope, &router, {});
    settle();
    // The model starts out narrow, so opening a list goes to its page and leaves the shared
    // selection empty.
    m.open(QString::fromStdString(a));
    EXPECT_EQ(router.location(), "/list/" + a);
    EXPECT_FALSE(scope->selectedTaskList().value());

    // Returns to the tab first; otherwise the location check below would still see the page of
    // list A.
    router.pop();
    m.setWide(true);
    m.open(QString::fromStdString(b));
    EXPECT_EQ(router.location(), "/notes");
    EXPECT_EQ(m.selection().toStdString(), b);
    // Looks up B's row by ulid instead of relying on the order of the lists. With exactly two
    // rows, 1 - rowB is the other one.
    const int rowB = m.data(m.index(0), TasksScreenModel::UlidRole).toString().toStdString() == b ? 0 : 1;
    EXPECT_TRUE(m.data(m.index(rowB), TasksScreenModel::SelectedRole).toBool());
    EXPECT_FALSE(m.data(m.index(1 - rowB), TasksScreenModel::SelectedRole).toBool());
    // Narrow again: the selection is kept but not shown.
    m.setWide(false);
    EXPECT_EQ(m.selection(), "");
    EXPECT_FALSE(m.data(m.index(rowB), TasksScreenModel::SelectedRole).toBool());
}

// ---- One list ----

TEST_F(TaskScreens, QuickAddAddsAtTheEndAndABlankLineAddsNothing) {
    const std::string list = newList("Groceries");
    addTask(list, "Milk");
    auto m = listScreen(list);
    EXPECT_TRUE(m->quickAdd("  Bread  "));
    // The second line is added without waiting for the first to be stored, yet both must keep the
    // order they were typed in.
    EXPECT_TRUE(m->quickAdd("Eggs"));
    // The return value tells whether the line was taken; a blank one gives false and stores
    // nothing.
    EXPECT_FALSE(m->quickAdd("   "));
    settle();
    EXPECT_EQ(titles(*m->openTasks()), (std::vector<std::string>{"Milk", "Bread", "Eggs"}));
    // A reference into the model's own entries, so nothing may change the rows while it is in use.
    const auto& bread = m->openTasks()->entries()[1].task;
    EXPECT_EQ(bread.createdByName, "Anna");
    EXPECT_EQ(bread.createdByUlid, kAnna);
    EXPECT_EQ(bread.priority, 0);
    EXPECT_FALSE(bread.dueAt);
    EXPECT_EQ(m->emptyHint(), "");
}

TEST_F(TaskScreens, EmptyListHintByPermission) {
    const std::string mine = newList("Mine");
    const std::string viewOnly = theirList("Theirs", "read");
    // The hint depends on whether the user may add tasks: the owner is told how, a viewer just
    // learns that the list is empty.
    EXPECT_EQ(listScreen(mine)->emptyHint(), "Type a task and press Enter. Keep typing to add the next one.");
    EXPECT_EQ(listScreen(viewOnly)->emptyHint(), "Nothing here yet.");
}

TEST_F(TaskScreens, HeaderAndMoreMenuFollowThePermission) {
    struct Case {
        const char* permission;
        std::vector<std::string> menu;
        // Stands for being the owner. In these lists, which have no shares, the header is the
        // exact opposite: it shows who shared the list, and owners of an unshared list have
        // nothing to show.
        bool share;
        const char* header;
    };
    const Case cases[] = {
        {"owner", {"edit", "toggle-done", "delete"}, true, ""},
        {"write", {"edit", "toggle-done"}, false, "Shared by Ben · you can edit"},
        {"read", {"toggle-done"}, false, "Shared by Ben · view only"},
    };
    for (const auto& c : cases) {
        const std::string ulid = std::string(c.permission) == "owner" ? newList("L") : theirList("L", c.permission);
        auto m = listScreen(ulid);
        std::vector<std::string> keys;
        for (const auto& item : m->moreItems()) keys.push_back(item.toMap().value("key").toString().toStdString());
        EXPECT_EQ(keys, c.menu) << c.permission;
        EXPECT_EQ(m->isOwner(), c.share) << c.permission;
        EXPECT_EQ(m->headerShown(), !c.share) << c.permission;
        if (!c.share) {
            EXPECT_EQ(m->headerText(), c.header);
            EXPECT_EQ(m->headerFaces(), QStringList{"Ben"});
        }
    }
    // The owner's header lists the people it is shared with.
    const std::string shared = newList("Shared");
    // Sets the shares in SQL, in the order in which the header should name them. It shows `name`
    // and not `username`, hence "Ben" and not "ben".
    exec(*db, R"(UPDATE task_lists SET shares_json = '[{"user_ulid":"01HBEN00000000000000000000","name":"Ben","username":"ben","permission":"write"},{"user_ulid":"01HCAT00000000000000000000","name":"Cat","username":"cat","permission":"read"}]' WHERE ulid = ?1)",
         {shared});
    auto m = listScreen(shared);
    EXPECT_TRUE(m->headerShown());
    EXPECT_EQ(m->headerText(), "Shared with Ben, Cat");
    EXPECT_EQ(m->headerFaces(), (QStringList{"Ben", "Cat"}));
}

TEST_F(TaskScreens, TicksByModeAndTheCompletedSection) {
    const std::string any = newList("Any");
    const std::string first = addTask(any, "First");
    addTask(any, "Second");
    auto m = listScreen(any);
    m->toggle(QString::fromStdString(first), true);
    settle();
    EXPECT_EQ(titles(*m->openTasks()), (std::vector<std::string>{"Second"}));
    EXPECT_EQ(titles(*m->doneTasks()), (std::vector<std::string>{"First"}));
    EXPECT_EQ(m->completedTitle(), "1 completed");
    EXPECT_EQ(m->completedAction(), "Hide");

    // The menu entry and toggleCompleted flip the same switch, so the test hides with one and
    // shows with the other.
    m->runMore("toggle-done");
    EXPECT_FALSE(m->showCompleted());
    EXPECT_EQ(m->completedAction(), "Show");
    EXPECT_EQ(m->doneTasks()->count(), 0);
    EXPECT_EQ(m->completedTitle(), "1 completed");  // the count stays with "Show"
    // For an owner, index 1 is the "toggle-done" entry, after "edit".
    EXPECT_EQ(m->moreItems()[1].toMap().value("label").toString(), "Show completed");
    m->toggleCompleted();
    EXPECT_EQ(m->doneTasks()->count(), 1);

    // In a view-only "any" list ticks do nothing; in a view-only per-user list each ticks their own.
    const std::string viewAny = theirList("View any", "read");
    // The repository accepts a task in a view-only list, which is how the test gets a row there.
    // It is the screen that refuses the tick.
    const std::string a = addTask(viewAny, "Locked");
    auto locked = listScreen(viewAny);
    locked->toggle(QString::fromStdString(a), true);
    settle();
    EXPECT_EQ(column("SELECT completed_at FROM tasks WHERE ulid = ?1", a), "<null>");
    // The refusal also shows in the model, so a view can disable the checkbox instead of offering
    // a tick that does nothing.
    EXPECT_FALSE(locked->openTasks()->data(locked->openTasks()->index(0), TaskTilesModel::CheckEnabledRole).toBool());

    const std::string viewEach = theirList("View each", "read", "per_user");
    const std::string e = addTask(viewEach, "Mine to tick");
    auto each = listScreen(viewEach);
    // Here the tick is the viewer's own and does not complete the task for others, so read
    // permission is enough.
    EXPECT_TRUE(each->openTasks()->data(each->openTasks()->index(0), TaskTilesModel::CheckEnabledRole).toBool());
    each->toggle(QString::fromStdString(e), true);
    settle();
    EXPECT_EQ(titles(*each->doneTasks()), (std::vector<std::string>{"Mine to tick"}));
}

// Holds the database worker until let go, so a test sees what a page shows before its
// write is stored.
struct HeldWorker {
    // Must be declared before `job`: members are initialized in this order, and the job takes its
    // future from the gate.
    std::promise<void> gate;
    bool released = false;
    QCoro::Task<int> job;
    // Starts a read that blocks on the gate. Database work queued after it has to wait, so a test
    // builds this object before the tick it wants to hold back.
    explicit HeldWorker(AppDatabase& db)
        : job(db.executor().read(
              [](SQLite::Database&, std::shared_future<void>& open) {
                  open.wait();
                  return 0;
              },
              gate.get_future().share())) {}
    void let() {
        // Exchange returns the old flag, so the gate is opened once however often this is called.
        // A second set_value would throw.
        if (!std::exchange(released, true)) gate.set_value();
    }
    // Opens the gate even when a test leaves its block early, then waits for the job, so the
    // worker is free again once the object is gone.
    ~HeldWorker() {
        let();
        runTask(std::move(job));
    }
};

// A row's stored state in the page's own live rows.
bool storedDoneForMe(Scope& scope, const std::string& list, const std::string& task, bool perUser) {
    // Used while the list's rows have not been loaded. The answer is then false, the same as for a
    // ulid the list does not have.
    static const std::vector<TaskRow> none;
    for (const auto& t : scope.tasksInList(list).dataOr(none))
        if (t.ulid == task) return perUser ? t.completedByMe : t.completedAt.has_value();
    return false;
}

// A tick moves its row before the worker has written it; the rows read back after the
// write decide, also when a later write changed the row again.
TEST_F(TaskScreens, ATickShowsAtOnceAndTheStoredRowsDecideAfter) {
    struct Case {
        const char* mode;
        const char* doneMeta;
        // A per-user tick leaves completed_at empty, because the task is done for one person and
        // not for the list.
        const char* storedCompletion;  // completed_at after the write
    };
    for (const Case& c : {Case{"any", "Done by Anna", "set"}, Case{"per_user", "", "<null>"}}) {
        SCOPED_TRACE(c.mode);
        const bool perUser = std::string(c.mode) == "per_user";
        const std::string list = newList(std::string("Errands ") + c.mode, c.mode);
        const std::string bread = addTask(list, "Bread");
        const std::string milk = addTask(list, "Milk");
        addTask(list, "Stamps");
        auto screen = listScreen(list);
        TaskTilesModel& open = *screen->openTasks();
        TaskTilesModel& done = *screen->doneTasks();
        // Created once the screen has settled. The counts below therefore cover one tick and its
        // stored result, not the first load.
        QSignalSpy resets(&open, &QAbstractItemModel::modelReset);
        QSignalSpy removes(&open, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(&done, &QAbstractItemModel::rowsInserted);
        QSignalSpy doneChanges(&done, &QAbstractItemModel::dataChanged);

        {
            // Built before the tick, so the tick's write waits behind it and what the screen shows
            // cannot come from the database.
            HeldWorker held(*db);
            screen->toggle(QString::fromStdString(milk), true);
            // A lambda so that it can run twice, before and after pending events, to show that no
            // event takes the move back. A failed ASSERT leaves just the lambda, not the test.
            const auto shownAtOnce = [&] {
                EXPECT_EQ(titles(open), (std::vector<std::string>{"Bread", "Stamps"}));
                ASSERT_EQ(titles(done), (std::vector<std::string>{"Milk"}));
                EXPECT_EQ(screen->completedTitle(), "1 completed");
                EXPECT_EQ(done.data(done.index(0), TaskTilesModel::DoneRole).toBool(), true);
                EXPECT_EQ(done.data(done.index(0), TaskTilesModel::MetaRole).toString(), c.doneMeta);
                EXPECT_TRUE(done.data(done.index(0), TaskTilesModel::DirtyRole).toBool());
            };
            shownAtOnce();
            testkit::drainEvents();
            shownAtOnce();
            // The live rows still have Milk open, so the move on screen comes from the tick alone.
            EXPECT_FALSE(storedDoneForMe(*scope, list, milk, perUser));
        }
        // The block above has ended, which released the worker; the tick's write and the read that
        // follows it can now arrive.
        settle();
        EXPECT_TRUE(storedDoneForMe(*scope, list, milk, perUser));
        const std::string completedAt = column("SELECT completed_at FROM tasks WHERE ulid = ?1", milk);
        // Only whether a time was stored matters here, so a time of any value is reduced to "set".
        EXPECT_EQ(completedAt == "<null>" ? "<null>" : "set", std::string(c.storedCompletion));
        // The stored rows agree with what was shown: the views heard the one move only.
        EXPECT_EQ(titles(open), (std::vector<std::string>{"Bread", "Stamps"}));
        EXPECT_EQ(titles(done), (std::vector<std::string>{"Milk"}));
        EXPECT_EQ(removes.count(), 1);
        EXPECT_EQ(inserts.count(), 1);
        // Argument 2 of dataChanged is the role list. Just the clock-bound refresh is allowed,
        // since the stored row looks the same as the one already shown.
        for (const auto& change : doneChanges)
            EXPECT_EQ(change.at(2).value<QList<int>>(),
                      (QList<int>{TaskTilesModel::MetaRole, TaskTilesModel::AlarmingRole}));
        EXPECT_EQ(resets.count(), 0);

        // Another write reopens Bread behind its tick (as a sync would): the stored row wins.
        {
            HeldWorker held(*db);
            screen->toggle(QString::fromStdString(bread), true);
            EXPECT_EQ(titles(open), (std::vector<std::string>{"Stamps"}));
            // Queued after the tick's write and so run after it: Bread is first stored as done and
            // then as open. The screen must end with the later state, not with what the user
            // ticked.
            auto reopen = db->executor().write(
                {"tasks"},
                [](SQLite::Database& connection, const std::string& ulid) {
                    SQLite::Statement s(connection,
                                        "UPDATE tasks SET completed_at = NULL, completed_by_ulid = NULL, "
                                        "completed_by_name = NULL, completed_by_me = 0 WHERE ulid = ?1");
                    s.bind(1, ulid);
                    s.exec();
                },
                bread);
            // Has to come before the wait on the next line. The reopening write sits behind the
            // held job, so waiting for it first would never end.
            held.let();
            runTask(std::move(reopen));
        }
        settle();
        // Bread is back in first place, and Milk, ticked earlier in the same list, is not
        // affected.
        EXPECT_EQ(titles(open), (std::vector<std::string>{"Bread", "Stamps"}));
        EXPECT_EQ(titles(done), (std::vector<std::string>{"Milk"}));
        EXPECT_EQ(screen->completedTitle(), "1 completed");
        EXPECT_EQ(resets.count(), 0);
    }
}

// A tick whose write fails goes back to what is stored, ticking and unticking, in both modes.
TEST_F(TaskScreens, AFailedTickPutsTheRowBackAsStored) {
    struct Case {
        const char* mode;
        // Where the task starts. The loop always asks for the opposite, so false tests a failing
        // tick and true a failing untick.
        bool storedDone;
    };
    for (const Case& c : {Case{"any", false}, Case{"any", true}, Case{"per_user", false}, Case{"per_user", true}}) {
        SCOPED_TRACE(std::string(c.mode) + (c.storedDone ? ", unticked" : ", ticked"));
        const std::string list = newList("Stuck list", c.mode);
        addTask(list, "First");
        const std::string stuck = addTask(list, "Stuck");
        // Done before the trigger exists, which would refuse this very change. Both columns are
        // set, so the task counts as done in either mode.
        if (c.storedDone)
            exec(*db, "UPDATE tasks SET completed_at = created_at, completed_by_me = 1 WHERE ulid = ?1", {stuck});
        // Refuses an update that flips completed_by_me on the task titled "Stuck" and lets other
        // updates through. RAISE(ABORT) undoes the statement, so the row keeps its old values.
        exec(*db,
             "CREATE TRIGGER refuse_stuck_ticks BEFORE UPDATE ON tasks WHEN NEW.title = 'Stuck' "
             "AND OLD.completed_by_me <> NEW.completed_by_me BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        auto screen = listScreen(list);
        // Names the sections by the direction of the tick: the row should leave `before`, appear
        // in `after` at once, and return once the write has failed.
        TaskTilesModel& before = c.storedDone ? *screen->doneTasks() : *screen->openTasks();
        TaskTilesModel& after = c.storedDone ? *screen->openTasks() : *screen->doneTasks();
        ASSERT_TRUE(before.find(stuck));

        screen->toggle(QString::fromStdString(stuck), !c.storedDone);
        // Checked before settling, while the failure has not come back yet, so the row is seen in
        // its new section for a moment.
        EXPECT_FALSE(before.find(stuck));
        EXPECT_TRUE(after.find(stuck));
        settle();
        EXPECT_TRUE(before.find(stuck));
        EXPECT_FALSE(after.find(stuck));
        EXPECT_EQ(screen->completedTitle(), c.storedDone ? "1 completed" : "");
        EXPECT_EQ(column("SELECT completed_by_me FROM tasks WHERE ulid = ?1", stuck), c.storedDone ? "1" : "0");
        // The next case runs on the same database: it could not create the trigger again, and its
        // own setup update might be refused.
        exec(*db, "DROP TRIGGER refuse_stuck_ticks");
    }
}

// A viewer of an "any" list cannot tick: nothing moves, not even for a moment.
TEST_F(TaskScreens, AViewersTickMovesNothing) {
    const std::string list = theirList("Their list", "read");
    const std::string task = addTask(list, "Look only");
    auto screen = listScreen(list);
    QSignalSpy removes(screen->openTasks(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(screen->openTasks(), &QAbstractItemModel::dataChanged);
    screen->toggle(QString::fromStdString(task), true);
    EXPECT_EQ(titles(*screen->openTasks()), (std::vector<std::string>{"Look only"}));
    EXPECT_EQ(screen->doneTasks()->count(), 0);
    // Checked before settling as well, so a row that moved and came back would be noticed.
    // Comparing just the final titles would miss it.
    EXPECT_EQ(removes.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    settle();
    EXPECT_EQ(titles(*screen->openTasks()), (std::vector<std::string>{"Look only"}));
    EXPECT_EQ(column("SELECT completed_at FROM tasks WHERE ulid = ?1", task), "<null>");
}

TEST_F(TaskScreens, OthersTicksInAPerUserListShowAsACount) {
    const std::string list = newList("Chores", "per_user");
    const std::string task = addTask(list, "Dishes");
    // Stores Ben's tick alone, without one of the user's own. It is counted in the row's meta
    // text, but the user's checkbox stays open.
    exec(*db, R"(UPDATE tasks SET user_completions_json = '[{"user_ulid":"01HBEN00000000000000000000","user_name":"Ben"}]' WHERE ulid = ?1)",
         {task});
    auto m = listScreen(list);
    auto* open = m->openTasks();
    ASSERT_EQ(open->count(), 1);
    EXPECT_EQ(open->data(open->index(0), TaskTilesModel::MetaRole).toString(), "1 ticked");
    EXPECT_FALSE(open->data(open->index(0), TaskTilesModel::DoneRole).toBool());
}

TEST_F(TaskScreens, MovingToTheTrashAsksFirstThenLeaves) {
    const std::string page = newList("Page list");
    auto m = listScreen(page);
    // Puts the list's page on the router, so the test can see whether it is left: not after a
    // refusal, and back to "/notes" after a yes.
    router.pushTo("/list/" + page);
    confirmAnswer = false;
    runTask(m->deleteList());
    EXPECT_EQ(confirmations, (std::vector<QString>{"Move \"Page list\" to the trash?"}));
    EXPECT_EQ(column("SELECT deleted_at FROM task_lists WHERE ulid = ?1", page), "<null>");
    EXPECT_EQ(router.location(), "/list/" + page);

    confirmAnswer = true;
    runTask(m->deleteList());
    EXPECT_NE(column("SELECT deleted_at FROM task_lists WHERE ulid = ?1", page), "<null>");
    EXPECT_EQ(router.location(), "/notes");  // the page was left
    settle();
    EXPECT_FALSE(m->found());  // a trashed list is not shown

    const std::string pane = newList("Pane list");
    auto inPane = listScreen(pane, true);
    runTask(inPane->deleteList());
    // Still 1 after two deletions: the first list was on its own page and left through the router,
    // so just the pane called onClose.
    EXPECT_EQ(closed, 1);
}

TEST_F(TaskScreens, AConfirmationAnsweredAfterTheScreenClosedChangesNothing) {
    const std::string list = newList("Keep me");
    auto options = screenOptions(list);
    // The confirmation stays open until the test answers it.
    Observable answer;
    bool asked = false;
    options.confirm = [&](QString, QString, QString) -> QCoro::Task<bool> {
        asked = true;
        // Nothing captured is used after this wait. The lambda was moved into the model's options
        // and may be gone by then, since the test destroys the model while the question is open.
        co_await qCoro(&answer, &Observable::changed);
        co_return true;
    };
    auto m = std::make_unique<TaskListScreenModel>(*scope, &router, std::move(options));
    settle();
    router.pushTo("/list/" + list);
    // Runs up to the open question and stops there, which is why `asked` is already true on the
    // next line.
    auto deletion = m->deleteList();
    ASSERT_TRUE(asked);
    // The order matters: the screen goes first and the answer comes after. The resumed deletion
    // must notice that its model is gone before it writes or navigates, although the answer is
    // yes.
    m.reset();
    Q_EMIT answer.changed();
    runTask(std::move(deletion));
    EXPECT_EQ(column("SELECT deleted_at FROM task_lists WHERE ulid = ?1", list), "<null>");
    EXPECT_EQ(router.location(), "/list/" + list);
}

TEST_F(TaskScreens, AListThatIsNotThereIsNotFound) {
    // A ulid without a row leaves the screen settled and empty: no title, no header and no menu,
    // instead of an error.
    auto m = listScreen("01HNOSUCHLIST0000000000000");
    EXPECT_FALSE(m->found());
    EXPECT_TRUE(m->moreItems().isEmpty());
    EXPECT_EQ(m->title(), "");
    EXPECT_FALSE(m->headerShown());
}

TEST_F(TaskScreens, OpeningTasksPassesTheListsPermission) {
    const std::string list = theirList("Theirs", "read");
    const std::string task = addTask(list, "Look only");
    auto m = listScreen(list);
    m->openTask(QString::fromStdString(task));
    m->addWithDetails(" typed ");
    ASSERT_EQ(forms.size(), 2u);
    // The existing task opens read-only because the list is shared for reading. The form takes
    // this from the request.
    EXPECT_FALSE(forms[0].canEdit);
    EXPECT_EQ(forms[0].existing->ulid, task);
    EXPECT_TRUE(forms[1].canEdit);
    EXPECT_EQ(forms[1].initialTitle, " typed ");  // untrimmed
    EXPECT_FALSE(forms[1].existing);
}

// ---- Task form ----

struct TaskForm : TaskScreens {
    // Runs after the base fixture is complete, so the database is ready. The forms below work on
    // this list.
    std::string list = newList("Groceries");

    std::unique_ptr<TaskFormModel> form(std::optional<TaskRow> existing = {}, bool canEdit = true) {
        return std::make_unique<TaskFormModel>(*scope, TaskFormRequest{canEdit, list, std::move(existing), ""}, clock);
    }
    // The live row (trashed rows are not live: see `trashed`).
    // The list's live tasks once the watch has caught up.
    std::vector<TaskRow> tasks() {
        // The first call starts watching the list, settling lets its rows arrive, and the second
        // call reads them. Without the first there might be nothing to read yet.
        scope->tasksInList(list);
        settle();
        return scope->tasksInList(list).dataOr({});
    }
    TaskRow row(const std::string& ulid) {
        for (const auto& t : tasks())
            if (t.ulid == ulid) return t;
        // Marks the test as failed but returns an empty row instead of crashing, so look at this
        // message first when later checks fail too.
        ADD_FAILURE() << "no live task " << ulid;
        return {};
    }
    bool trashed(const std::string& ulid) {
        // Asks the table directly, because tasks() leaves trashed rows out and could not tell
        // trashed from missing.
        return column("SELECT deleted_at FROM tasks WHERE ulid = ?1", ulid) != "<null>";
    }
};

TEST_F(TaskForm, NewTaskWithoutDatesAndABlankTitle) {
    auto f = form();
    EXPECT_EQ(f->heading(), "New task");
    EXPECT_EQ(f->cancelLabel(), "Cancel");
    EXPECT_EQ(f->saveLabel(), "Add");
    EXPECT_FALSE(f->canDelete());
    f->setTitle("   ");
    runTask(f->saveNow());
    EXPECT_EQ(f->error(), "What needs doing?");
    EXPECT_TRUE(f->isOpen());

    f->setTitle(" Milk ");
    f->setPriority(2);
    runTask(f->saveNow());
    EXPECT_FALSE(f->isOpen());
    EXPECT_EQ(f->error(), "What needs doing?");  // kept until the sheet goes
    const auto saved = tasks();
    // Exactly one row: the earlier save with a blank title stored nothing.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].title, "Milk");
    EXPECT_FALSE(saved[0].dueAt);
    EXPECT_FALSE(saved[0].reminderAt);
    EXPECT_EQ(saved[0].reminderLeadMinutes, 0);
    EXPECT_EQ(saved[0].priority, 2);
    EXPECT_EQ(saved[0].createdByName, "Anna");
}

TEST_F(TaskForm, DueDayAtNineAndReminderFromTheNextWholeHour) {
    auto f = form();
    const QVariantMap due = f->pickerStart("due");
    EXPECT_EQ(due.value("year").toInt(), 2025);
    EXPECT_EQ(due.value("month").toInt(), 3);
    EXPECT_EQ(due.value("day").toInt(), 14);
    // With no due time yet, the picker starts at the next whole hour, so 09:30 gives 10:00.
    EXPECT_EQ(due.value("hour").toInt(), 10);  // 09:30 now
    EXPECT_EQ(due.value("minute").toInt(), 0);
    // The years run from one before the current year to five after it: 2024 to 2030 for 2025.
    EXPECT_EQ(due.value("firstYear").toInt(), 2024);
    EXPECT_EQ(due.value("lastYear").toInt(), 2030);

    f->pickDue(2025, 3, 20);
    // A due day means 9:00 in Berlin. That is 08:00 UTC in March, and 07:00 UTC for the July date
    // below because of summer time.
    EXPECT_EQ(f->due(), utcAt(2025, 3, 20, 8, 0));
    EXPECT_EQ(f->dueText(), "Thu, Mar 20 · 9:00 AM");
    // A second pick does not keep the earlier time of day.
    f->pickDue(2025, 7, 1);
    EXPECT_EQ(f->due(), utcAt(2025, 7, 1, 7, 0));

    f->pickReminderDay(2025, 3, 15);  // time picker cancelled: the starting hour
    EXPECT_EQ(f->reminder(), utcAt(2025, 3, 15, 9, 0));
    EXPECT_EQ(f->reminderText(), "Tomorrow 10:00 AM");
    // On this day Berlin clocks jump from 02:00 to 03:00, so 02:30 does not exist. The form takes
    // the first moment after the gap, 03:00 CEST, which is 01:00 UTC.
    f->pickReminder(2025, 3, 30, 2, 30);  // in the spring-forward gap: 03:00 CEST
    EXPECT_EQ(f->reminder(), utcAt(2025, 3, 30, 1, 0));
    // The reminder's own time is where its pickers open next.
    EXPECT_EQ(f->pickerStart("reminder").value("hour").toInt(), 3);

    f->setTitle("Book");
    // The index picks from a fixed set of lead times: 0 is "At the time", and the tests show 2 as
    // 15 minutes and 4 as 60.
    f->setLeadIndex(4);
    runTask(f->saveNow());
    const TaskRow saved = tasks().at(0);
    EXPECT_EQ(saved.dueAt->instant(), utcAt(2025, 7, 1, 7, 0));
    EXPECT_EQ(saved.reminderAt->instant(), utcAt(2025, 3, 30, 1, 0));
    EXPECT_EQ(saved.reminderLeadMinutes, 60);
}

TEST_F(TaskForm, PickersOpenWithinTheirRange) {
    struct Case {
        Micros start;
        int year, month, day;
    };
    // A date outside the range opens on 1 January of the nearest allowed year, so 2040 gives 1
    // January 2030, not the end of that year. The third case sits on that very day and the last
    // passes unchanged.
    const Case cases[] = {
        {utcAt(2019, 5, 5, 10, 0), 2024, 1, 1},
        {utcAt(2040, 5, 5, 10, 0), 2030, 1, 1},
        {utcAt(2030, 1, 1, 10, 0), 2030, 1, 1},
        {utcAt(2026, 8, 9, 10, 0), 2026, 8, 9},
    };
    for (const auto& c : cases) {
        NewTask options;
        options.dueAt = DateTime::local(c.start);
        const std::string ulid = addTask(list, "t", options);
        auto f = form(row(ulid));
        const QVariantMap start = f->pickerStart("due");
        EXPECT_EQ(start.value("year").toInt(), c.year);
        EXPECT_EQ(start.value("month").toInt(), c.month);
        EXPECT_EQ(start.value("day").toInt(), c.day);
    }
}

TEST_F(TaskForm, AnUnknownStoredLeadIsKeptUnlessChanged) {
    NewTask options;
    options.reminderAt = DateTime::local(utcAt(2025, 3, 15, 9, 0));
    // 45 minutes is not among the choices, so the form shows index 0. Saving must not write the 0
    // that index stands for, or opening and saving a task would lose its lead time.
    options.reminderLeadMinutes = 45;
    options.notes = "two eggs";
    const std::string ulid = addTask(list, "Bake", options);

    auto f = form(row(ulid));
    EXPECT_EQ(f->heading(), "Details");
    EXPECT_EQ(f->saveLabel(), "Save");
    EXPECT_EQ(f->leadIndex(), 0);  // shows "At the time"
    f->setNotes("   ");
    runTask(f->saveNow());
    EXPECT_EQ(row(ulid).reminderLeadMinutes, 45);
    EXPECT_FALSE(row(ulid).notes);  // blank notes clear the stored ones

    // Built from a row read again after the first save, so the edit starts from the stored state.
    auto g = form(row(ulid));
    g->setLeadIndex(2);
    g->clearReminder();
    EXPECT_FALSE(g->hasReminder());
    runTask(g->saveNow());
    EXPECT_EQ(row(ulid).reminderLeadMinutes, 15);  // the lead stays with the task
    EXPECT_FALSE(row(ulid).reminderAt);
}

TEST_F(TaskForm, ReadOnlyFormChangesNothing) {
    const std::string ulid = addTask(list, "Look");
    // Sets the name alone, without completing the task: the footer needs nothing more for its
    // "Done by" part.
    exec(*db, "UPDATE tasks SET completed_by_name = 'Ben' WHERE ulid = ?1", {ulid});
    auto f = form(row(ulid), false);
    EXPECT_EQ(f->cancelLabel(), "Close");
    EXPECT_EQ(f->heading(), "Details");
    EXPECT_FALSE(f->canDelete());
    EXPECT_EQ(f->footer(), "Added by Anna · Done by Ben");
    f->setTitle("Changed");
    f->setPriority(3);
    f->pickDue(2025, 3, 20);
    // Both calls must do nothing at all: no write, no trash, and the form stays open. The setters
    // above were ignored as well, so priority and due date keep their first values.
    runTask(f->saveNow());
    runTask(f->removeNow());
    EXPECT_TRUE(f->isOpen());
    EXPECT_EQ(f->priority(), 0);
    EXPECT_FALSE(f->hasDue());
    EXPECT_EQ(row(ulid).title, "Look");
    EXPECT_FALSE(trashed(ulid));
}

TEST_F(TaskForm, DeleteTaskAtOnce) {
    const std::string ulid = addTask(list, "Gone");
    auto f = form(row(ulid));
    ASSERT_TRUE(f->canDelete());
    // The form asks no question first; one call trashes the task and closes the form.
    runTask(f->removeNow());
    EXPECT_FALSE(f->isOpen());
    EXPECT_TRUE(trashed(ulid));
}

// ---- List sheet ----

TEST_F(TaskScreens, ListSheetRefusesABlankNameAndCreatesWhereTheLayoutSays) {
    // The last argument says whether the layout is wide, which decides where a new list is shown:
    // on its own page when narrow, as the selection when wide.
    TaskListSheetModel blank(*scope, &router, std::nullopt, false);
    EXPECT_EQ(blank.heading(), "New list");
    EXPECT_EQ(blank.saveLabel(), "Create");
    EXPECT_EQ(blank.caption(), "Grocery-list style: one tick completes the task for everyone.");
    blank.setTitle("   ");
    runTask(blank.saveNow());
    EXPECT_EQ(blank.error(), "Give the list a name.");
    EXPECT_TRUE(blank.isOpen());

    blank.setTitle(" Chores ");
    blank.setMode("per_user");
    blank.setColor("rose");
    EXPECT_EQ(blank.caption(), "Chore-chart style: everyone has their own checkbox.");
    runTask(blank.saveNow());
    EXPECT_FALSE(blank.isOpen());
    // Cuts off "/list/", which is six characters, and leaves the ulid of the new list. The check
    // below confirms that the prefix really was there.
    const std::string narrow = router.location().substr(6);
    EXPECT_EQ(router.location(), "/list/" + narrow);
    // Joins three columns so that one query checks them all; the name was stored without its outer
    // spaces.
    EXPECT_EQ(column("SELECT title || '/' || color || '/' || completion_mode FROM task_lists WHERE ulid = ?1", narrow),
              "Chores/rose/per_user");

    router.pop();
    TaskListSheetModel wide(*scope, &router, std::nullopt, true);
    wide.setTitle("Trip");
    runTask(wide.saveNow());
    EXPECT_EQ(router.location(), "/notes");
    // An ASSERT, because the next line dereferences the selection.
    ASSERT_TRUE(scope->selectedTaskList().value());
    EXPECT_EQ(column("SELECT title FROM task_lists WHERE ulid = ?1", *scope->selectedTaskList().value()), "Trip");
}

TEST_F(TaskScreens, AnswersAfterASheetClosedChangeNothing) {
    // The list is written, but a sheet dismissed meanwhile neither selects nor navigates.
    TaskListSheetModel sheet(*scope, &router, std::nullopt, true);
    sheet.setTitle("Late");
    // Starts the save without waiting for it, so the dismissal comes first. What has to be skipped
    // is the step after the write: selecting the list, or going to its page in the narrow case
    // below.
    auto saving = sheet.saveNow();
    sheet.dismiss();
    runTask(std::move(saving));
    EXPECT_FALSE(scope->selectedTaskList().value());
    TaskListSheetModel narrow(*scope, &router, std::nullopt, false);
    narrow.setTitle("Later");
    auto saving2 = narrow.saveNow();
    narrow.dismiss();
    runTask(std::move(saving2));
    EXPECT_EQ(router.location(), "/notes");

    // A picker answering after the form closed leaves the form as it was.
    TaskFormModel form(*scope, TaskFormRequest{true, newList("L"), std::nullopt, ""}, clock);
    form.dismiss();
    form.pickDue(2025, 3, 20);
    form.pickReminder(2025, 3, 20, 10, 0);
    EXPECT_FALSE(form.hasDue());
    EXPECT_FALSE(form.hasReminder());
}

TEST_F(TaskScreens, EditingSomeoneElsesListKeepsItsMode) {
    const std::string ulid = theirList("Theirs", "write", "per_user");
    // Starts watching the list, so that it is loaded when read after settling.
    scope->taskList(ulid);
    settle();
    const TaskListRow row = *scope->taskList(ulid).data().value();
    TaskListSheetModel sheet(*scope, &router, row, false);
    EXPECT_EQ(sheet.heading(), "List info");
    EXPECT_EQ(sheet.saveLabel(), "Save");
    EXPECT_FALSE(sheet.modeEnabled());
    // Ignored because the list is Ben's: the tick mode is for the owner to choose. The name and
    // color are still saved, as "write" permission allows.
    sheet.setMode("any");
    EXPECT_EQ(sheet.mode(), "per_user");
    sheet.setTitle("Renamed");
    sheet.setColor("sky");
    runTask(sheet.saveNow());
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(column("SELECT title || '/' || color || '/' || completion_mode FROM task_lists WHERE ulid = ?1", ulid),
              "Renamed/sky/per_user");
}

// ---- Reminders ----

TEST_F(TaskScreens, RemindersGroupedWithTheListNameAndTheOffRow) {
    RemindersScreenModel m(*scope, &router, {}, clock);
    settle();
    EXPECT_TRUE(m.empty());
    EXPECT_FALSE(m.remindersOff());
    // The screen reacts to the setting at once, with no database round trip in between.
    scope->settings().setRemindersEnabled(false);
    EXPECT_TRUE(m.remindersOff());
    EXPECT_TRUE(m.empty());  // the row sits above the empty state

    const std::string list = newList("Home");
    const auto remind = [&](const char* title, Micros at) {
        NewTask options;
        options.reminderAt = DateTime::local(at);
        return addTask(list, title, options);
    };
    // Added out of time order on purpose, so that the expected result shows sorting by reminder
    // time within and across the sections.
    remind("Tomorrow", utcAt(2025, 3, 15, 7, 0));
    remind("Later today", utcAt(2025, 3, 14, 17, 0));
    remind("Past", utcAt(2025, 3, 13, 7, 0));
    const std::string soon = remind("Soon", utcAt(2025, 3, 14, 9, 0));
    settle();
    auto* tiles = m.tiles();
    std::vector<std::string> shown;
    for (int i = 0; i < tiles->count(); ++i)
        shown.push_back(tiles->data(tiles->index(i), TaskTilesModel::SectionRole).toString().toStdString() + ": " +
                        tiles->data(tiles->index(i), TaskTilesModel::TitleRole).toString().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"Overdue: Past", "Today: Soon", "Today: Later today",
                                               "Tomorrow: Tomorrow"}));
    // The list name comes first, then the time in Berlin: 09:00 UTC is 10:00.
    EXPECT_EQ(tiles->data(tiles->index(1), TaskTilesModel::MetaRole).toString(), "Home · Today 10:00 AM");

    m.toggle(QString::fromStdString(soon), true);
    settle();
    // Four reminders were added and the ticked one is gone, while its neighbours stay.
    EXPECT_EQ(tiles->count(), 3);  // ticked: gone once stored

    // A task of a list that is no longer held: no name, no tick, opened read-only.
    std::vector<TaskFormRequest> opened;
    RemindersScreenModel withForms(*scope, &router,
                                   [&](TaskFormRequest r) -> QCoro::Task<> {
                                       opened.push_back(std::move(r));
                                       co_return;
                                   },
                                   clock);
    // Archiving takes the list out of the ones the app holds but leaves its tasks stored, so the
    // three open reminders remain.
    exec(*db, "UPDATE task_lists SET archived = 1 WHERE ulid = ?1", {list});
    settle();
    auto* rows = withForms.tiles();
    ASSERT_EQ(rows->count(), 3);
    // 07:00 UTC is 8:00 in Berlin. With its list not held, the row shows the time alone.
    EXPECT_EQ(rows->data(rows->index(0), TaskTilesModel::MetaRole).toString(), "Yesterday 8:00 AM");
    EXPECT_FALSE(rows->data(rows->index(0), TaskTilesModel::CheckEnabledRole).toBool());
    withForms.openTask(rows->data(rows->index(0), TaskTilesModel::UlidRole).toString());
    ASSERT_EQ(opened.size(), 1u);
    // With no list to take a permission from, the form opens for reading only.
    EXPECT_FALSE(opened[0].canEdit);
}

}  // namespace
}  // namespace notestest
