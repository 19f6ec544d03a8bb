// The task screens in the notes pane offscreen against the fake notes server: a list made
// in the sheet and filled by keys, another account's tick after a sync, the task form
// with its pickers, read-only lists in the wide pane, the reminders tab, and pictures.

#include <cstdlib>

#include <QtCore/QPointer>
#include <QtGui/QFont>

#include <QtCore/QElapsedTimer>

#include "notes/core/formatting.h"
#include "notes/data/reminders/reminder_coordinator.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/features/router.h"
#include "notes/tests/task_pages_support.h"
#include "testkit/focus_walk.h"
#include "pages_support.h"

namespace notestest {
namespace {

TEST_F(TaskPages, AnEachPersonListFilledByKeysAndAnotherAccountsTick) {
    load(700, 700);
    signedIn();
    click("tab-tasks");
    ASSERT_TRUE(waitUntil([&] { return text("tasks-empty-title") == "No lists yet"; }));
    EXPECT_EQ(shownItem("tasks-empty-icon")->property("name").toString(), "checklist");
    EXPECT_FALSE(shown("section-My lists"));
    click("new-list-button");
    ASSERT_TRUE(waitUntil([&] { return focused("list-title"); }));
    EXPECT_EQ(text("list-sheet-heading"), "New list");
    typeText("Chores");
    click("mode-per_user");
    EXPECT_EQ(text("list-caption"), "Chore-chart style: everyone has their own checkbox.");
    click("save-list");
    // Narrow: the new list's page opens.
    ASSERT_TRUE(waitUntil([&] { return text("list-heading") == "Chores"; }));
    EXPECT_FALSE(shown("list-sheet"));
    EXPECT_FALSE(shown("list-header"));  // own and not shared: no header, so no "each person" pill
    EXPECT_EQ(text("list-empty-hint"), "Type a task and press Enter. Keep typing to add the next one.");
    const std::string list = storedText(*db, "SELECT ulid FROM task_lists WHERE title = ?1", "Chores");

    click("quick-add");
    ASSERT_TRUE(waitUntil([&] { return focused("quick-add"); }));
    EXPECT_TRUE(shown("quick-add-done"));
    for (const char* title : {"Dishes", "Laundry", "Bins"}) {
        typeText(title);
        key(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return taskCount(list) == 3; }));
    EXPECT_TRUE(focused("quick-add"));  // ready for the next one
    EXPECT_EQ(text("quick-add"), "");
    const auto tasks = tasksIn(list);
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[2].title, "Bins");  // listed last
    key(Qt::Key_Return);  // blank: the line lets go
    ASSERT_TRUE(waitUntil([&] { return !focused("quick-add"); }));
    EXPECT_FALSE(shown("quick-add-done"));
    EXPECT_EQ(taskCount(list), 3);

    // Ben ticks "Dishes" on his device; after a sync the row says so.
    // A pass already running answers for itself, so sync until the tasks are up.
    ASSERT_TRUE(waitUntil([&] {
        runTask(scope().sync().syncNow());
        return server.task(tasks[0].ulid).has_value();
    }));
    auto dishes = *server.task(tasks[0].ulid);
    dishes["user_completions"] = nlohmann::json::array({{{"user_ulid", kBen}, {"completed_at", testkit::FakeNotesServer::nowText()}}});
    dishes["updated_at"] = testkit::FakeNotesServer::nowText();
    server.putTask(list, dishes);
    const QString meta = QString::fromStdString("task-meta-" + tasks[0].ulid);
    EXPECT_FALSE(shown(meta));  // no meta line yet
    ASSERT_TRUE(waitUntil([&] {
        runTask(scope().sync().syncNow());
        return text(meta) == "1 ticked";
    }));

    // My own tick moves it to the completed section; "Hide" folds it away.
    click(QString::fromStdString("task-check-" + tasks[1].ulid));
    ASSERT_TRUE(waitUntil([&] { return text("completed-title") == "1 completed"; }));
    EXPECT_EQ(text("completed-toggle"), "Hide");
    EXPECT_TRUE(shown(QString::fromStdString("task-" + tasks[1].ulid)));
    click("completed-toggle");
    ASSERT_TRUE(waitUntil([&] { return text("completed-toggle") == "Show"; }));
    // The folded row goes with the list's next layout, a frame or more later when loaded.
    EXPECT_TRUE(waitUntil([&] { return !shown(QString::fromStdString("task-" + tasks[1].ulid)); }));
}

TEST_F(TaskPages, EscapeInTheQuickAddLineOnlyLeavesTheLine) {
    load(700, 700);
    signedIn();
    const std::string list = newList("Errands");
    openPage("/list/" + list);
    auto* router = paneModel()->property("router").value<notes::Router*>();
    click("quick-add");
    ASSERT_TRUE(waitUntil([&] { return focused("quick-add"); }));
    typeText("Bre");
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !focused("quick-add"); }));
    EXPECT_EQ(router->property("location").toString(), QString::fromStdString("/list/" + list));
    EXPECT_EQ(taskCount(list), 0);
    // A second Escape leaves the page.
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return router->property("location").toString() != QString::fromStdString("/list/" + list); }));
}

// A tick takes its row out of the open tasks and into the completed ones; the other
// rows keep their tiles, in the same order.
TEST_F(TaskPages, ATickMovesItsRowAndTheOtherTilesStay) {
    load(700, 900);
    signedIn();
    const std::string list = newList("Errands");
    std::vector<std::string> tasks;
    for (const char* title : {"Bread", "Milk", "Stamps", "Keys"}) tasks.push_back(addTask(list, title));
    const auto tileName = [&](std::size_t i) { return QString::fromStdString("task-" + tasks[i]); };
    openPage("/list/" + list);
    ASSERT_TRUE(waitUntil([&] { return text("list-heading") == "Errands" && shown(tileName(3)); }));
    std::vector<QPointer<QQuickItem>> before;
    for (std::size_t i = 0; i < tasks.size(); ++i) before.emplace_back(shownItem(tileName(i)));
    // The tiles of these rows are shown, top to bottom in this order.
    const auto inOrder = [&](const std::vector<std::size_t>& rows) {
        qreal last = -1;
        for (std::size_t i : rows) {
            QQuickItem* tile = shownItem(tileName(i));
            if (!tile) return false;
            const qreal y = tile->mapToScene({0, 0}).y();
            if (y <= last) return false;
            last = y;
        }
        return true;
    };

    click(QString::fromStdString("task-check-" + tasks[1]));
    ASSERT_TRUE(waitUntil([&] { return text("completed-title") == "1 completed"; }));
    ASSERT_TRUE(waitUntil([&] { return before[1].isNull() || !before[1]->isVisible(); }));
    for (std::size_t i : {0u, 2u, 3u}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(before[i].isNull());
        EXPECT_EQ(shownItem(tileName(i)), before[i].data());
    }
    // Still in list order, top to bottom, and the ticked one below them, struck out.
    ASSERT_TRUE(waitUntil([&] { return inOrder({0, 2, 3, 1}); }));
    EXPECT_TRUE(shownItem(QString::fromStdString("task-title-" + tasks[1]))->property("font").value<QFont>().strikeOut());
    EXPECT_EQ(qml.shownItems(tileName(1)).size(), 1u);

    // Reopened, it goes back between its neighbours.
    click(QString::fromStdString("task-check-" + tasks[1]));
    ASSERT_TRUE(waitUntil([&] { return !shown("completed-title"); }));
    ASSERT_TRUE(waitUntil([&] { return inOrder({0, 1, 2, 3}); }));
    for (std::size_t i : {0u, 2u, 3u}) EXPECT_EQ(shownItem(tileName(i)), before[i].data());
}

TEST_F(TaskPages, TheTaskFormByKeysAndWithItsPickers) {
    load(700, 800);
    signedIn();
    const std::string list = newList("Errands");
    openPage("/list/" + list);
    click("quick-add");
    typeText("Call mum");
    // Keys only: Tab to "Add with details", Enter opens the form on the typed title,
    // Enter there adds it.
    key(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return focused("task-details"); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return text("task-form-heading") == "New task"; }));
    EXPECT_EQ(text("task-title"), "Call mum");
    EXPECT_EQ(text("task-cancel"), "Cancel");
    EXPECT_EQ(text("save-task"), "Add");
    EXPECT_FALSE(shown("delete-task"));
    ASSERT_TRUE(waitUntil([&] { return focused("task-title"); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("task-form"); }));
    ASSERT_EQ(taskCount(list), 1);
    EXPECT_EQ(text("quick-add"), "");  // cleared when the form closed

    // Due and reminder through the pickers.
    const std::string ulid = tasksIn(list).at(0).ulid;
    click(QString::fromStdString("task-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return text("task-form-heading") == "Details"; }));
    EXPECT_FALSE(shown("row-Alert"));
    click("row-Due");
    ASSERT_TRUE(waitUntil([&] { return shown("date-picker"); }));
    click("picker-day-28");
    ASSERT_TRUE(waitUntil([&] { return !shown("date-picker"); }));
    EXPECT_NE(text("row-Due-value"), "<absent>");
    click("row-Reminder");
    ASSERT_TRUE(waitUntil([&] { return shown("date-picker"); }));
    click("picker-day-28");
    ASSERT_TRUE(waitUntil([&] { return shown("picker-hour"); }));
    click("picker-ok");
    ASSERT_TRUE(waitUntil([&] { return shown("row-Alert"); }));
    click("priority-3");
    click("save-task");
    ASSERT_TRUE(waitUntil([&] { return !shown("task-form"); }));
    ASSERT_TRUE(waitUntil([&] {
        const auto t = tasksIn(list);
        return !t.empty() && t[0].dueAt && t[0].reminderAt;
    }));
    const notes::TaskRow saved = tasksIn(list).at(0);
    const auto wall = saved.dueAt->toLocal().wallTime();
    EXPECT_EQ(std::chrono::floor<std::chrono::minutes>(wall - std::chrono::floor<date::days>(wall)).count(), 9 * 60);
    EXPECT_EQ(unsigned(date::year_month_day(std::chrono::floor<date::days>(wall)).day()), 28u);
    EXPECT_EQ(saved.priority, 3);
    ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("task-flag-" + ulid)); }));

    // Clearing the reminder hides the alert row and clears it on save.
    click(QString::fromStdString("task-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return shown("row-Reminder-clear"); }));
    click("row-Reminder-clear");
    ASSERT_TRUE(waitUntil([&] { return !shown("row-Alert"); }));
    click("save-task");
    ASSERT_TRUE(waitUntil([&] {
        const auto t = tasksIn(list);
        return !t.empty() && !t[0].reminderAt;
    }));
    // "Delete task" at once.
    click(QString::fromStdString("task-" + ulid));
    click("delete-task");
    ASSERT_TRUE(waitUntil([&] { return taskCount(list) == 0; }));
    EXPECT_FALSE(shown("task-form"));
    EXPECT_FALSE(shown("confirm-sheet"));
}

// What the user types after naming a new list goes into its "New task" line, narrow (the
// list's page opens) and wide (the list opens in the pane).
TEST_F(TaskPages, ANewListNamedWithEnterTakesTheNextTypingAsItsFirstTask) {
    load(700, 800);
    signedIn();
    click("tab-tasks");
    for (const int width : {700, 1100}) {
        SCOPED_TRACE(width);
        qml.root()->setProperty("paneWidth", width);
        click(width == 700 ? "new-list-button" : "new-list-fab");  // the empty tab's button, then the floating one
        ASSERT_TRUE(waitUntil([&] { return focused("list-title"); }));
        const std::string title = "Chores " + std::to_string(width);
        typeText(title.c_str());
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return text("list-heading") == QString::fromStdString(title); }))
            << text("list-heading").toStdString();
        ASSERT_TRUE(waitUntil([&] { return focused("quick-add"); }))
            << (qml.window()->activeFocusItem() ? qml.window()->activeFocusItem()->objectName().toStdString() : "none");
        typeText("Dishes");
        key(Qt::Key_Return);
        const std::string list = storedText(*db, "SELECT ulid FROM task_lists WHERE title = ?1", title);
        ASSERT_TRUE(waitUntil([&] { return taskCount(list) == 1; }));
        EXPECT_EQ(tasksIn(list).at(0).title, "Dishes");
        // Narrow, the list's page goes back to the tabs.
        if (width == 700) press("page-back");
        ASSERT_TRUE(waitUntil([&] { return shown("new-list-fab"); }));
    }
}

// Escape from the New list sheet gives the keys back, marked, to the button that opened it:
// the empty tab's own, not the floating one beside it.
TEST_F(TaskPages, EscapeFromTheNewListSheetGivesTheKeysBackToItsOpener) {
    load(700, 800);
    signedIn();
    click("tab-tasks");
    for (const char* opener : {"new-list-button", "new-list-fab"}) {
        SCOPED_TRACE(opener);
        ASSERT_TRUE(waitUntil([&] { return shown(opener); }));
        shownItem(opener)->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return focused("list-title"); }));
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !shown("list-sheet"); }));
        EXPECT_TRUE(waitUntil([&] { return focused(opener) && shownItem(opener)->property("visualFocus").toBool(); }))
            << (qml.window()->activeFocusItem() ? qml.window()->activeFocusItem()->objectName().toStdString() : "none");
    }
}

// Space on a focused task ticks it and the keys stay on its row, now among the completed.
TEST_F(TaskPages, ATaskTickedWithSpaceKeepsTheFocusOnItsRow) {
    load(700, 800);
    signedIn();
    const std::string list = newList("Errands");
    const std::string first = addTask(list, "Post");
    addTask(list, "Bank");
    openPage("/list/" + list);
    const QString row = QString::fromStdString("task-" + first);
    ASSERT_TRUE(waitUntil([&] { return shown(row); }));
    shownItem(row)->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        const auto t = tasksIn(list);
        return !t.empty() && t[0].completedAt.has_value();
    }));
    ASSERT_TRUE(waitUntil([&] { return shown("completed") && focused(row); }))
        << (qml.window()->activeFocusItem() ? qml.window()->activeFocusItem()->objectName().toStdString() : "none");
    // And back: Space again reopens it, still on its row.
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        const auto t = tasksIn(list);
        return !t.empty() && !t[0].completedAt.has_value();
    }));
    ASSERT_TRUE(waitUntil([&] { return focused(row); }));
}

// Tab from the title reaches every control of the task form, the reminder, the priority and
// the bar's Cancel and Add included.
TEST_F(TaskPages, TabReachesEveryControlOfTheTaskForm) {
    load(700, 800);
    signedIn();
    const std::string list = newList("Errands");
    openPage("/list/" + list);
    click("quick-add");
    typeText("Call mum");
    key(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return focused("task-details"); }));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focused("task-title"); }));
    QStringList seen;
    for (int step = 0; step < 30; ++step) {
        key(Qt::Key_Tab);
        QQuickItem* now = qml.window()->activeFocusItem();
        seen << (now ? now->objectName() : QStringLiteral("<none>"));
    }
    for (const char* name : {"task-notes", "row-Due", "row-Reminder", "priority-0", "priority-3", "task-cancel",
                             "save-task"})
        EXPECT_TRUE(seen.contains(QLatin1String(name))) << name << " not in " << seen.join(' ').toStdString();
    // Shift+Tab goes the other way round to the same controls.
    seen.clear();
    for (int step = 0; step < 30; ++step) {
        QTest::keyClick(qml.window(), Qt::Key_Tab, Qt::ShiftModifier);
        QQuickItem* now = qml.window()->activeFocusItem();
        seen << (now ? now->objectName() : QStringLiteral("<none>"));
    }
    for (const char* name : {"row-Reminder", "priority-2", "task-cancel", "save-task"})
        EXPECT_TRUE(seen.contains(QLatin1String(name))) << name << " not in " << seen.join(' ').toStdString();
    // Space on Add adds it.
    ASSERT_TRUE(waitUntil([&] { return shown("save-task"); }));
    shownItem("save-task")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return taskCount(list) == 1; }));
}

// The task list page is the notes page frame: its title moves into the bar once scrolled.
TEST_F(TaskPages, TheTaskListTitleMovesIntoTheBarOnceScrolled) {
    load(700, 500);
    signedIn();
    const std::string list = newList("Long list");
    for (int i = 0; i < 14; ++i) addTask(list, "Task " + std::to_string(i));
    openPage("/list/" + list);
    ASSERT_TRUE(waitUntil([&] { return shownItem("list-tasks") && shownItem("list-tasks")->property("count").toInt() == 14; }));
    EXPECT_FALSE(shown("list-bar-title"));
    QQuickItem* view = shownItem("list-tasks");
    view->setProperty("contentY", view->property("originY").toDouble() - view->property("topMargin").toDouble() + 120);
    ASSERT_TRUE(waitUntil([&] { return shown("list-bar-title"); }));
    EXPECT_EQ(text("list-bar-title"), "Long list");
}

TEST_F(TaskPages, AViewOnlyListInTheWidePane) {
    load(1100, 800);
    signedIn();
    const std::string list = newList("Their plans");
    const std::string task = addTask(list, "Look only");
    exec(*db, "UPDATE task_lists SET permission = 'read', owner_name = 'Ben', owner_ulid = ?2 WHERE ulid = ?1",
         {list, std::string(kBen)});
    click("tab-tasks");
    ASSERT_TRUE(waitUntil([&] { return text("list-pane-empty-title") == "No list selected"; }));
    ASSERT_TRUE(waitUntil([&] { return shown("section-Shared with me"); }));
    EXPECT_FALSE(shown("section-My lists"));
    // The counts come from their own query, after the card.
    ASSERT_TRUE(waitUntil([&] {
        return text(QString::fromStdString("list-meta-" + list)) == "1 open · 0 done · view only";
    })) << text(QString::fromStdString("list-meta-" + list)).toStdString();
    click(QString::fromStdString("list-card-" + list));
    ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("list-pane-" + list)); }));
    ASSERT_TRUE(waitUntil([&] { return text("list-header-text") == "Shared by Ben · view only"; }))
        << text("list-header-text").toStdString();
    EXPECT_FALSE(shown("quick-add-row"));
    EXPECT_FALSE(shown("list-share"));
    EXPECT_FALSE(shown("page-back"));
    // The list's rows come a frame or more after its header on a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("task-check-" + task)); }));
    EXPECT_FALSE(shownItem(QString::fromStdString("task-check-" + task))->isEnabled());

    click("list-more");
    ASSERT_TRUE(waitUntil([&] { return shown("more-toggle-done"); }));
    EXPECT_FALSE(shown("more-edit"));
    EXPECT_FALSE(shown("more-delete"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("more-toggle-done"); }));

    click(QString::fromStdString("task-" + task));
    ASSERT_TRUE(waitUntil([&] { return text("task-form-heading") == "Details"; }));
    EXPECT_EQ(text("task-cancel"), "Close");
    EXPECT_FALSE(shown("save-task"));
    EXPECT_FALSE(shown("delete-task"));
    EXPECT_TRUE(shownItem("task-title")->property("readOnly").toBool());
    EXPECT_FALSE(shownItem("priority-2")->isEnabled());
    click("task-cancel");
    ASSERT_TRUE(waitUntil([&] { return !shown("task-form"); }));
}

TEST_F(TaskPages, MovingTheSelectedListToTheTrashEmptiesThePane) {
    load(1100, 800);
    signedIn();
    const std::string a = newList("First");
    const std::string b = newList("Second");
    click("tab-tasks");
    click(QString::fromStdString("list-card-" + a));
    ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("list-pane-" + a)); }));
    click(QString::fromStdString("list-card-" + b));
    ASSERT_TRUE(waitUntil([&] {
        return shown(QString::fromStdString("list-pane-" + b)) && !shown(QString::fromStdString("list-pane-" + a));
    }));
    click("list-more");
    click("more-delete");
    ASSERT_TRUE(waitUntil([&] { return text("confirm-title") == "Move \"Second\" to the trash?"; }));
    click("confirm-ok");
    ASSERT_TRUE(waitUntil([&] { return text("list-pane-empty-title") == "No list selected"; }));
    EXPECT_NE(storedText(*db, "SELECT deleted_at FROM task_lists WHERE ulid = ?1", b), "<null>");
    ASSERT_TRUE(waitUntil([&] { return !shown(QString::fromStdString("list-card-" + b)); }));
}

TEST_F(TaskPages, RemindersByDayAndTheOffRow) {
    load(700, 800);
    signedIn();
    const std::string list = newList("Home");
    const auto now = notes::currentTime();
    const auto remind = [&](const char* title, notes::Micros at) {
        notes::NewTask options;
        options.reminderAt = notes::DateTime::local(at);
        return addTask(list, title, options);
    };
    remind("Past", now - std::chrono::hours(2));
    remind("Soon", now + std::chrono::minutes(5));
    remind("Next day", now + std::chrono::hours(24));
    click("tab-reminders");
    ASSERT_TRUE(waitUntil([&] { return shown("section-Overdue"); }));
    // The day titles as the screen's clock sees them ("Today" unless the test runs at midnight).
    const QString soon = QString::fromStdString("section-" + notes::relativeDay(now + std::chrono::minutes(5)));
    const QString later = QString::fromStdString("section-" + notes::relativeDay(now + std::chrono::hours(24)));
    // The list lays its sections out one frame after another on a loaded machine.
    EXPECT_TRUE(waitUntil([&] { return shown(soon); }));
    EXPECT_TRUE(waitUntil([&] { return shown(later); }));
    EXPECT_FALSE(shown("reminders-off"));

    scope().settings().setRemindersEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return shown("reminders-off"); }));
    exec(*db, "UPDATE tasks SET completed_at = ?1 WHERE task_list_ulid = ?2",
         {std::string("2025-03-14T08:30:00.000Z"), list});
    ASSERT_TRUE(waitUntil([&] { return text("reminders-empty-title") == "No reminders"; }));
    EXPECT_EQ(shownItem("reminders-empty-icon")->property("name").toString(), "alarm");
    EXPECT_TRUE(shown("reminders-off"));
    click("reminders-off");
    ASSERT_TRUE(waitUntil([&] { return paneModel()->property("router").value<notes::Router*>()->location() == "/settings"; }));
}

TEST_F(TaskPages, RemindersThatCannotBeSetUpOnThisDeviceSaySo) {
    remindersSetUp = false;
    load(700, 800);
    signedIn();
    const std::string list = newList("Home");
    click("tab-reminders");
    ASSERT_TRUE(waitUntil([&] { return text("reminders-empty-title") == "No reminders"; }));
    // Nothing to remind of yet: the set-up has not been tried.
    EXPECT_FALSE(shown("reminders-unavailable"));

    notes::NewTask options;
    options.reminderAt = notes::DateTime::local(notes::currentTime() + std::chrono::hours(1));
    addTask(list, "Call the bank", options);
    ASSERT_TRUE(waitUntil([&] { return shown("reminders-unavailable"); }));
    EXPECT_TRUE(scope().reminderCoordinator().unavailable());

    // Reminders switched off: the off row says it all.
    scope().settings().setRemindersEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return shown("reminders-off"); }));
    EXPECT_FALSE(shown("reminders-unavailable"));
}

// The notes tab with notes and their headings keeps the keyboard rule: Tab and Shift+Tab
// reach every control and note, each shows the kit's mark, Enter or Space acts.
class NotesKeys : public TaskPages {
protected:
    void expectRuleKept(const std::string& where) {
        const testkit::FocusWalk walk = testkit::walkTopLayer(qml.window());
        std::string faults;
        for (const auto& fault : walk.faults) faults += fault + "\n";
        EXPECT_TRUE(walk.faults.empty()) << where << ":\n" << faults;
    }
    // Gives the list (its current row) the focus as Tab does.
    void focusList(const QString& name) {
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem* list = shownItem(name);
            QQuickItem* row = list ? list->property("currentItem").value<QQuickItem*>() : nullptr;
            return row && row->isVisible();
        })) << name.toStdString();
        shownItem(name)->forceActiveFocus(Qt::TabFocusReason);
    }
};

TEST_F(NotesKeys, TheNotesTabWithRowsKeepsTheKeyboardRule) {
    load(700, 800);
    signedIn();
    const std::string pinned = addNote("Pinned one");
    addNote("Another");
    runTask(scope().noteRepository().setPinned(pinned, true));
    runTask(scope().sync().syncNow());

    // Notes: each note is a stop of its own.
    focusList("notes-list");
    ASSERT_FALSE(HasFatalFailure());
    expectRuleKept("the notes tab");
}

TEST_F(NotesKeys, TheRemindersTabWithRowsKeepsTheKeyboardRule) {
    load(700, 800);
    signedIn();
    const std::string list = newList("Home");
    notes::NewTask soon;
    soon.reminderAt = notes::DateTime::local(notes::currentTime() + std::chrono::hours(1));
    addTask(list, "Call the bank", soon);
    notes::NewTask late;
    late.reminderAt = notes::DateTime::local(notes::currentTime() - std::chrono::hours(1));
    addTask(list, "Post the letter", late);
    click("tab-reminders");
    ASSERT_TRUE(waitUntil([&] { return shown("section-Overdue"); }));

    // Reminders: each one a stop of its own, the day headings passed over.
    focusList("reminders-list");
    ASSERT_FALSE(HasFatalFailure());
    expectRuleKept("the reminders tab");
}

}  // namespace
}  // namespace notestest
