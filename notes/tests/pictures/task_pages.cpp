// Pictures of the task lists, a list and the task form, light and dark.
#include <QtCore/QDir>

#include "notes/tests/task_pages_support.h"
#include "testkit/pictures.h"

namespace notestest {
namespace {

TEST_F(TaskPages, SavesPictures) {
    const QDir out = testkit::pictureDir();
    const auto save = [&](const QString& name) { saveShot(qml, out, "notes-" + name); };
    load(1100, 760);
    signedIn();
    const std::string list = newList("Groceries");
    const std::string chores = newList("Chores", "per_user");
    // One clock reading serves both times. At 12:00 the milk would be due at 09:00, already past,
    // and the reminders would be set for 14:00, still ahead.
    const auto now = notes::currentTime();
    notes::NewTask due;
    due.dueAt = notes::DateTime::local(now - std::chrono::hours(3));
    due.priority = 2;
    addTask(list, "Milk", due);
    notes::NewTask remind;
    remind.reminderAt = notes::DateTime::local(now + std::chrono::hours(2));
    remind.priority = 3;
    addTask(list, "Bread", remind);
    const std::string eggs = addTask(list, "Eggs");
    // A finished task beside the two open ones, so that the list picture shows both states.
    runTask(scope().taskRepository().setCompleted(eggs, true, "Anna", kAnna, false));
    addTask(chores, "Dishes", remind);
    click("tab-tasks");
    click(QString::fromStdString("list-card-" + list));
    ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("list-pane-" + list)); }));
    save("tasks-wide-light");
    click("new-list-fab");
    // Picks a mode and a colour so the sheet is pictured with choices made. It is cancelled
    // afterwards, so no list comes of it.
    click("mode-per_user");
    click("color-emerald");
    save("list-sheet-light");
    qml.root()->setProperty("themeMode", 2);
    save("list-sheet-dark");
    qml.root()->setProperty("themeMode", 1);
    click("list-cancel");
    // The task below can be clicked only once the sheet is out of the way.
    ASSERT_TRUE(waitUntil([&] { return !shown("list-sheet"); }));
    // Index 1 needs at least two tasks in the list; three were added above.
    click(QString::fromStdString("task-" + tasksIn(list).at(1).ulid));
    save("task-form-light");
    qml.root()->setProperty("themeMode", 2);
    save("task-form-dark");
    // The theme is still dark here, which the next two pictures rely on.
    click("task-cancel");
    save("tasks-wide-dark");
    click("tab-reminders");
    save("reminders-dark");
    qml.root()->setProperty("themeMode", 1);
    save("reminders-light");
}

}  // namespace
}  // namespace notestest
