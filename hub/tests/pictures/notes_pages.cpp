// Pictures of the workspace's notes and tasks pages, light and dark.
#include <QtCore/QDir>

#include "hub/tests/notes_pages_fixture.h"
#include "testkit/pictures.h"

namespace {

// Fills the repositories with notes, lists and tasks and then walks the notes and tasks pages once
// per theme, saving a picture at each stop. The data is created once before the window's pages
// open, and the ids returned by the create calls are used later to find the cards and rows. Each
// round therefore has to leave the data as it found it: the task sheet and the delete question are
// both left with Escape.
TEST_F(TasksPage, SavesPictures) {
    const QDir dir = testkit::pictureDir();
    notes::NewNote plan;
    plan.title = "Weekend plan";
    plan.body.text = "Pick up the bikes on Saturday.\nCall grandma.";
    // One checklist with three entries, the first ticked, so both states of a box are in the
    // picture.
    plan.body.checklists = {{{"Pump tyres", true}, {"Pack lunch", false}, {"Sunscreen", false}}};
    plan.color = "sky";
    const std::string owned = testkit::runTask(noteRepo().create(kUserName, kUserUlid, std::move(plan)));
    ownNote("Reading list", "Dune, Piranesi, The Overstory");
    // Shared with "read" only, which gives the read-only picture its note.
    const std::string shared = sharedNote("01HZX8Q2V3K4M5N6P7R8S9T0R9", "read", "Bea Costa");
    const std::string home = testkit::runTask(listRepo().create(kUserName, kUserUlid, "Home"));
    list("01HZX8Q2V3K4M5N6P7R8S9T0L9", "Team chores", "read", "per_user");
    const std::string milk = task(home, "Buy milk");
    const std::string bills = task(home, "Pay the bills");
    task(home, "Water the plants");
    // Both edits repeat the title the task was created with, so it stays the same while the due
    // date is set. The two dates are ten days apart, 10 and 20 June 2026.
    notes::TaskEdit late;
    late.title = "Pay the bills";
    late.dueAt = DateTime::utc(at(2026, 6, 10, 13));
    testkit::runTask(taskRepo().update(bills, std::move(late)));
    notes::TaskEdit soon;
    soon.title = "Buy milk";
    soon.dueAt = DateTime::utc(at(2026, 6, 20, 13));
    soon.notes = "Oat, two cartons";
    testkit::runTask(taskRepo().update(milk, std::move(soon)));

    openNotes();
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        const QString name = mode == hub::ThemeMode::light ? "light" : "dark";
        hub->setThemeMode(mode);
        // The light round ends on the Tasks tab, so the dark round has to switch back before it
        // can open a note.
        if (!shown("notes.new")) {
            click("notes.tabs.notes");
            ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes.new"); }));
        }
        openNote(owned);
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-notes-owned-" + name + ".png")));
        openNote(shared);
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-notes-readonly-" + name + ".png")));
        click("notes.tabs.tasks");
        waitRow(milk);
        click(key("task.", milk, ".title"));
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("taskSheet.save"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-tasks-sheet-" + name + ".png")));
        QTest::keyClick(window(), Qt::Key_Escape);
        ASSERT_TRUE(testkit::waitUntil([&] { return pane()->sheet() == nullptr; }));
        // The sheet's closing slide still covers the tabs for a moment.
        settle();
        // The tab reason makes Qt Quick controls treat this as keyboard focus, which is what draws
        // the focus mark. The Delete key below also goes to this row.
        item(key("task.", milk))->forceActiveFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-tasks-focus-" + name + ".png")));
        QTest::keyClick(window(), Qt::Key_Delete);
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("task.delete.confirm"); }));
        settle();
        ASSERT_TRUE(testkit::saveWindowPng(window(), dir.filePath("workspace-tasks-delete-" + name + ".png")));
        // Escape declines the deletion, so the task is still there for the dark round.
        QTest::keyClick(window(), Qt::Key_Escape);
        ASSERT_TRUE(testkit::waitUntil([&] { return !shown("task.delete.confirm"); }));
    }
}

}  // namespace
