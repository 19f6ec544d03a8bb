// The workspace's own notes and tasks pages in the real window, signed in against the fake
// account servers, over the real notes database; plus the rules their view-models keep.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtQuick/QQuickItem>
#include <SQLiteCpp/Database.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "hub/src/ui/page_time.h"
#include "hub/src/ui/qml/notes_page_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/src/ui/qml/tasks_page_model.h"
#include "hub/tests/notes_pages_fixture.h"
#include "testkit/scoped_clock.h"
#include "hub/tests/workspace_fixture.h"
#include "notes/domain/note_body.h"
#include "platform/sql/date_time.h"

namespace {

// Picking another note has to flush the pending save. The fixture's delay is 60 seconds, so the
// autosave timer is not what writes the text here.
TEST_F(NotesPages, ANewNoteSavesWhatWasTypedWhenAnotherNoteIsPickedBeforeTheAutosave) {
    const std::string other = ownNote("Other");
    openNotes();
    click("notes.new");
    ASSERT_TRUE(testkit::waitUntil([&] { return editor() && editor()->loaded(); }));
    // Taken now, because editor() refers to the other note once that is opened.
    const std::string created = editor()->ulid().toStdString();
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(QString::fromStdString("note.tile." + created)); }));
    EXPECT_EQ(textOf(QString::fromStdString("note.tile." + created + ".heading")), "New note");
    nextFrame();

    typeInto("note.title", "Groceries");
    typeInto("note.body", "milk");
    EXPECT_TRUE(editor()->savePending());
    // The row already exists, created by the click on the new-note button, but its title stays
    // empty until the first save.
    EXPECT_FALSE(note(created)->title.has_value()) << "nothing is written per key";
    openNote(other);
    // The save triggered by the switch finishes on its own time, so the stored row is polled.
    ASSERT_TRUE(testkit::waitUntil([&] { return note(created)->title == std::optional<std::string>("Groceries"); }));
    const auto saved = note(created);
    EXPECT_EQ(saved->parsedBody().text, "milk");
    EXPECT_EQ(saved->lastEditedByName, std::optional<std::string>(kUserName));
    EXPECT_EQ(textOf(QString::fromStdString("note.tile." + created + ".heading")), "Groceries");
}

TEST_F(NotesPages, TheAutosaveWritesOnceAfterTheLastChange) {
    // Shortened from the fixture's 60 seconds so that the timer itself does the save; nothing in
    // this test leaves the note or flushes it.
    hub::NoteEditorModel::setAutosaveDelay(20ms);
    const std::string mine = ownNote("Plan");
    openNotes();
    openNote(mine);
    typeInto("note.body", "abc");
    ASSERT_TRUE(testkit::waitUntil([&] { return note(mine)->parsedBody().text == "abc"; }));
    EXPECT_FALSE(editor()->savePending());
}

TEST_F(NotesPages, DeletingWithASavePendingWritesNothingAndThePlaceholderReturns) {
    const std::string mine = ownNote("Keep me");
    openNotes();
    openNote(mine);
    // Typing adds to the end of the field, so a save would store "Keep me changed".
    typeInto("note.title", " changed");
    ASSERT_TRUE(editor()->savePending());
    click("note.delete");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes.placeholder"); }));
    EXPECT_EQ(textOf("notes.placeholder.title"), "Pick a note");
    ASSERT_TRUE(testkit::waitUntil([&] { return !find(QString::fromStdString("note.tile." + mine)); }));
    // Deleting marks the row and keeps it, so it can still be read. The old title proves that the
    // pending save was dropped and not written along with the deletion.
    const auto gone = note(mine);
    EXPECT_TRUE(gone->deletedAt.has_value());
    EXPECT_EQ(gone->title, std::optional<std::string>("Keep me"));
}

TEST_F(NotesPages, EmptyListsSayWhyAndBlankTitlesShowThePreviewOrNewNote) {
    openNotes();
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes.listMessage"); }));
    EXPECT_EQ(textOf("notes.listMessage"), "No notes yet.");
    click("notes.view.archived");
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("notes.listMessage") == "Nothing archived."; }));
    // A search that finds nothing outranks the message of the view, so "Nothing archived." gives
    // way to "No notes match."
    typeInto("notes.search", "zz");
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("notes.listMessage") == "No notes match."; }));
    click("notes.view.notes");
    // The search text stays when the view changes. The model is asked directly, then the item is
    // checked to be on screen.
    ASSERT_TRUE(testkit::waitUntil([&] { return notesPage()->listMessage() == "No notes match."; }));
    EXPECT_TRUE(shown("notes.listMessage"));

    // Both titles consist of spaces. One note has 70 characters of text to fall back on, the other
    // has nothing.
    const std::string withBody = ownNote("   ", std::string(70, 'x'));
    const std::string blank = ownNote("   ");
    click("notes.search");
    // Goes to the end of the search field and removes the two letters of "zz", so that the list
    // shows everything again.
    QTest::keyClick(window(), Qt::Key_End);
    QTest::keyClick(window(), Qt::Key_Backspace);
    QTest::keyClick(window(), Qt::Key_Backspace);
    const QString bodyTile = QString::fromStdString("note.tile." + withBody + ".heading");
    ASSERT_TRUE(testkit::waitUntil([&] { return find(bodyTile); }));
    // A heading taken from the text is cut to 60 characters, the ellipsis included: 59 of the 70
    // remain.
    EXPECT_EQ(textOf(bodyTile), QString(59, QLatin1Char('x')) + QStringLiteral("…"));
    EXPECT_EQ(textOf(QString::fromStdString("note.tile." + blank + ".heading")), "New note");
    EXPECT_FALSE(note(blank)->title.has_value()) << "a title of spaces is stored as none";
}

// A list whose query fails says why and offers to subscribe again.
TEST_F(NotesPages, AFailedListQueryShowsItsMessageAndTryAgainSubscribesAgain) {
    const std::string kept = ownNote("Kept");
    openNotes();
    const QString tile = QString::fromStdString("note.tile." + kept);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(tile); }));
    auto& db = hub->data().notesDb().executor();
    // Naming "notes" as the written table makes the queries that watch it run again, and they now
    // fail because the table has another name.
    testkit::runTask(db.write({"notes"}, [](SQLite::Database& c) { c.exec("ALTER TABLE notes RENAME TO notes_away"); }));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes.retry"); }));
    EXPECT_TRUE(textOf("notes.listError").contains("notes")) << textOf("notes.listError").toStdString();
    EXPECT_FALSE(shown(tile));
    // Put back without a change notice: only the button can bring the list back.
    testkit::runTask(db.read([](SQLite::Database& c) { c.exec("ALTER TABLE notes_away RENAME TO notes"); }));
    // The table is back, but read() announces no change. The error must still be there after a
    // frame, or the click below would prove nothing.
    nextFrame();
    ASSERT_TRUE(shown("notes.retry"));
    click("notes.retry");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(tile); }));
    EXPECT_FALSE(shown("notes.retry"));
}

TEST_F(NotesPages, AReadOnlySharedNoteOffersNoWritingControls) {
    const std::string shared = sharedNote("01HZX8Q2V3K4M5N6P7R8S9T0R1", "read", "Bea");
    openNotes();
    openNote(shared);
    EXPECT_TRUE(shown("note.readOnly"));
    EXPECT_EQ(textOf("note.readOnly.label"), "Shared with you, read-only");
    // "note.sharedBy" is in this list because the read-only label takes its place; the remaining
    // names are controls that would change the note.
    for (const char* key : {"note.colors", "note.pin", "note.archive", "note.delete", "note.addChecklist",
                            "cl-0-0-4.remove", "note.sharedBy"})
        EXPECT_FALSE(shown(key)) << key;
    // The box of b, the ticked item: it is still drawn, but cannot be used.
    EXPECT_FALSE(item("cl-0-1-4.box")->isEnabled());
    EXPECT_TRUE(item("note.title")->property("readOnly").toBool());
    // Keys sent to the body must not reach the model. A pending save would mean that a read-only
    // note is about to be written.
    typeInto("note.body", "x");
    EXPECT_FALSE(editor()->savePending());
}

TEST_F(NotesPages, AnEditableNoteOfAnUnknownOwnerShowsTheColoursOnlyAndEnterInsertsAnItem) {
    // With no owner name the label falls back to "a friend". Edit permission covers text and
    // colour, while pinning, archiving and deleting stay with the owner.
    const std::string shared = sharedNote("01HZX8Q2V3K4M5N6P7R8S9T0R2", "edit", std::nullopt);
    openNotes();
    openNote(shared);
    EXPECT_EQ(textOf("note.sharedBy.label"), "Shared by a friend");
    EXPECT_TRUE(shown("note.colors"));
    for (const char* key : {"note.pin", "note.archive", "note.delete", "note.readOnly"})
        EXPECT_FALSE(shown(key)) << key;

    // This is c, the third of four items. Enter at its end puts an empty item after it, and since
    // the names end with the number of items, all of them change: c becomes cl-0-2-5, the new one
    // is cl-0-3-5 and d moves to cl-0-4-5.
    click("cl-0-2-4");
    QTest::keyClick(window(), Qt::Key_End);
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return find("cl-0-3-5"); }));
    EXPECT_EQ(textOf("cl-0-3-5"), "");
    EXPECT_EQ(textOf("cl-0-4-5"), "d");
    EXPECT_EQ(textOf("cl-0-2-5"), "c");

    click("note.color.sky");
    // The colour is awaited in the database first and then in the editor.
    ASSERT_TRUE(testkit::waitUntil([&] { return note(shared)->color == "sky"; }));
    ASSERT_TRUE(testkit::waitUntil([&] { return editor()->color() == "sky"; }));
}

// The note went away (the sync purged it) while a save was pending: the typed text lands in
// a new note of the user's, which opens, and the page says so.
TEST_F(NotesPages, ANoteRemovedBeforeItsSaveKeepsTheTextInANewNote) {
    const std::string doomed = ownNote("Doomed");
    const std::string other = ownNote("Other");
    openNotes();
    openNote(doomed);
    typeInto("note.title", " but kept");
    typeInto("note.body", "the words");
    ASSERT_TRUE(editor()->savePending());
    // Purging removes the row altogether, unlike deleting, which only marks it, so the save finds
    // nothing to update.
    testkit::runTask(hub->data().notesDb().purgeNote(doomed));
    // Saves at once instead of after the fixture's 60 seconds.
    editor()->flush();

    ASSERT_TRUE(testkit::waitUntil([&] { return editor() && editor()->ulid().toStdString() != doomed; }));
    const std::string rescued = editor()->ulid().toStdString();
    // The rescued text must get a note of its own and not land in one that already exists.
    EXPECT_NE(rescued, other);
    const auto row = note(rescued);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->title, std::optional<std::string>("Doomed but kept"));
    EXPECT_EQ(row->parsedBody().text, "the words");
    // The new note belongs to the user, so it can be edited and saved like any other of theirs.
    EXPECT_EQ(row->ownerUlid, std::optional<std::string>(kUserUlid));
    EXPECT_TRUE(testkit::waitUntil([&] { return toastSays(hub::NotesPageModel::kMovedToNewNote); }));
}

TEST_F(NotesPages, WhileNotesNeedsThePasswordBothPagesShowOnlyTheReconnectCard) {
    openNotes();
    // Set while the page is open, so the page has to react to the change and not merely start in
    // this state.
    hub->session().markNeedsSignIn(HubApp::notes);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes.reconnect"); }));
    EXPECT_FALSE(shown("notes.new"));
    EXPECT_FALSE(shown("notes.search"));
    click("notes.tabs.tasks");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("tasks.reconnect"); }));
    EXPECT_FALSE(shown("tasks.newList"));
    // The tasks page has a section name of its own, while the title in the frame stays "Notes" for
    // both.
    EXPECT_EQ(object<hub::ShellModel>("shell.model")->sectionName(), "tasks");
    EXPECT_EQ(textOf("frame.title"), "Notes");

    // Notes and Tasks are one section for the fade: it does not play between them.
    ASSERT_TRUE(testkit::waitUntil([&] { return item("shell.fade")->property("t").toDouble() == 1.0; }));
    ctrl(Qt::Key_1);
    EXPECT_EQ(object<hub::ShellModel>("shell.model")->sectionName(), "notes");
    // Read straight after the key without waiting: a fade that had started again would be below 1
    // at this moment, and a wait would hide it.
    EXPECT_DOUBLE_EQ(item("shell.fade")->property("t").toDouble(), 1.0);
    EXPECT_TRUE(shown("notes.reconnect"));
}

TEST_F(NotesPages, KeyboardWalksSearchSegmentsListAndEditor) {
    const std::string first = ownNote("First");
    const std::string second = ownNote("Second");
    openNotes();
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(QString::fromStdString("note.tile." + first)); }));
    item("notes.search")->forceActiveFocus();
    // The focus order after the search field. The list is a single stop, and the arrows move
    // inside it.
    const std::vector<QString> order{"notes.view.notes", "notes.view.archived", "notes.list"};
    for (const QString& key : order) {
        QTest::keyClick(window(), Qt::Key_Tab);
        EXPECT_TRUE(item(key)->hasActiveFocus()) << key.toStdString();
    }
    // Newest first: Second, then First.
    QTest::keyClick(window(), Qt::Key_Down);
    // Down moved from the top row, Second, to First, and Enter opens the row that is current.
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return editor() && editor()->loaded(); }));
    EXPECT_EQ(editor()->ulid().toStdString(), first);
    (void)second;
    nextFrame();
    QTest::keyClick(window(), Qt::Key_Tab);
    // Either the title or the first colour may be the first stop; what matters is that Tab leads
    // from the list into the editor.
    EXPECT_TRUE(item("note.title")->hasActiveFocus() || item("note.color.default")->hasActiveFocus());
}

// ---- tasks

TEST_F(TasksPage, NoListsShowTheEmptyStateAndANewListIsSelected) {
    openTasks();
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("tasks.empty"); }));
    EXPECT_EQ(textOf("tasks.empty.title"), "No task lists yet");
    // The empty state has its own button, which opens the same question as the one in the rail
    // used further down.
    click("tasks.empty.newList");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("ask.field"); }));
    EXPECT_EQ(textOf("ask.title"), "New list");
    typeInto("ask.field", "Home");
    click("ask.submit");
    ASSERT_TRUE(testkit::waitUntil([&] { return pane() && pane()->title() == "Home"; }));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("tasks.pane.title"); }));
    EXPECT_EQ(textOf("tasks.pane.title"), "Home");

    // A second list comes first and is selected; the first keeps its place below.
    const QString firstList = tasksPage()->selected();
    // The first question has to be gone, or the wait after the next click could be met by the old
    // field.
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("ask.field"); }));
    click("tasks.newList");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("ask.field"); }));
    typeInto("ask.field", "Work");
    click("ask.submit");
    ASSERT_TRUE(testkit::waitUntil([&] { return pane() && pane()->title() == "Work"; }));
    EXPECT_EQ(tasksPage()->selectedIndex(), 0);
    EXPECT_NE(tasksPage()->selected(), firstList);
}

// The rail's Up and Down select the list above or below, so the rail's current row stays the
// selected list when the selection later changes another way; Enter there keeps it, and
// a place beyond the lists selects nothing.
TEST_F(TasksPage, TheRailsKeysMoveTheSelectionItself) {
    testkit::runTask(listRepo().create(kUserName, kUserUlid, "Home"));
    testkit::runTask(listRepo().create(kUserName, kUserUlid, "Work"));
    testkit::runTask(listRepo().create(kUserName, kUserUlid, "Trip"));
    openTasks();
    // The pane is awaited as well, because it shows that a list has been selected and not only
    // that the rows have arrived.
    ASSERT_TRUE(testkit::waitUntil([&] { return tasksPage()->lists()->rowCount() == 3 && pane(); }));
    nextFrame();
    QQuickItem* rail = item("tasks.rail");
    ASSERT_NE(rail, nullptr);
    rail->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_EQ(tasksPage()->selectedIndex(), 0);
    QTest::keyClick(window(), Qt::Key_Down);
    ASSERT_TRUE(testkit::waitUntil([&] { return tasksPage()->selectedIndex() == 1; }));
    EXPECT_EQ(rail->property("currentIndex").toInt(), 1);
    // Two presses from row 1 of three: the first reaches row 2, the last, and the second has
    // nowhere to go.
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Down);
    ASSERT_TRUE(testkit::waitUntil([&] { return tasksPage()->selectedIndex() == 2; }));
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_EQ(tasksPage()->selectedIndex(), 2);
    // Selected another way: the rail follows.
    tasksPage()->selectIndex(0);
    // The selection was changed in the model and not by a key, so the rail has to take its current
    // row from there.
    ASSERT_TRUE(testkit::waitUntil([&] { return rail->property("currentIndex").toInt() == 0; }));
    // Already at the top, so Up changes nothing. Neither do the indexes 7 and -1, as there are
    // three lists; the selection stays at 0 and is not cleared.
    QTest::keyClick(window(), Qt::Key_Up);
    tasksPage()->selectIndex(7);
    tasksPage()->selectIndex(-1);
    EXPECT_EQ(tasksPage()->selectedIndex(), 0);
    EXPECT_EQ(rail->property("currentIndex").toInt(), 0);
}

// The date picker of the task sheet goes by the arrows, a day or a week at a time and into
// the next month, and Enter takes the focused day.
TEST_F(TasksPage, TheDatePickerTakesTheArrows) {
    const std::string home = testkit::runTask(listRepo().create(kUserName, kUserUlid, "Home"));
    const std::string milk = task(home, "Milk");
    openTasks();
    waitRow(milk);
    click(key("task.", milk, ".title"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("taskSheet.save"); }));
    nextFrame();
    click("taskSheet.due");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("datePicker.grid"); }));
    const auto focused = [&] {
        QQuickItem* now = window()->activeFocusItem();
        return now ? now->objectName() : QString();
    };
    // The task has no due date, so the picker starts on the page clock's today, 15 June.
    ASSERT_TRUE(testkit::waitUntil([&] { return focused() == "datePicker.day.15"; })) << focused().toStdString();
    QTest::keyClick(window(), Qt::Key_Right);
    EXPECT_EQ(focused(), "datePicker.day.16");
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_EQ(focused(), "datePicker.day.23");
    QTest::keyClick(window(), Qt::Key_Left);
    EXPECT_EQ(focused(), "datePicker.day.22");
    // From the 22nd, two weeks down give the 29th and then day 36 of a 30-day month, which is 6
    // July. The month changes here, so the focus is awaited and not read at once.
    QTest::keyClick(window(), Qt::Key_Down);
    QTest::keyClick(window(), Qt::Key_Down);
    ASSERT_TRUE(testkit::waitUntil([&] { return focused() == "datePicker.day.6"; })) << focused().toStdString();
    EXPECT_EQ(textOf("datePicker.month"), "July 2026");
    // A week back from 6 July is 29 June, and the picker returns to the earlier month.
    QTest::keyClick(window(), Qt::Key_Up);
    ASSERT_TRUE(testkit::waitUntil([&] { return focused() == "datePicker.day.29"; })) << focused().toStdString();
    EXPECT_EQ(textOf("datePicker.month"), "June 2026");
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("taskSheet.due") == "Due Jun 29, 2026"; }));
}

TEST_F(TasksPage, QuickAddTrimsClearsAndKeepsFocusAndBlanksSendNothing) {
    const std::string home = testkit::runTask(listRepo().create(kUserName, kUserUlid, "Home"));
    openTasks();
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("tasks.add"); }));
    nextFrame();
    // The spaces on both sides are dropped before the task is stored.
    typeInto("tasks.add", "  Milk  ");
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return pane()->openTasks()->rowCount() == 1; }));
    EXPECT_EQ(pane()->openTasks()->items()[0].row.title, "Milk");
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("tasks.add").isEmpty(); }));
    EXPECT_TRUE(item("tasks.add")->hasActiveFocus());
    // type() sends keys to whatever has the focus and does not click first, so this second task
    // arrives only if quick add kept the focus.
    type("Eggs");
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return pane()->openTasks()->rowCount() == 2; }));

    type("   ");
    QTest::keyClick(window(), Qt::Key_Return);
    // There is no event to wait for when nothing should happen, so the queue is drained and a
    // frame drawn before the count is checked.
    testkit::drainEvents();
    nextFrame();
    EXPECT_EQ(pane()->openTasks()->rowCount(), 2);
    EXPECT_EQ(textOf("tasks.add"), "   ") << "a blank text stays as typed";
    (void)home;
}

TEST_F(TasksPage, APerUserListCountsOnlyTheUsersOwnCompletions) {
    const std::string shared = list("01HZX8Q2V3K4M5N6P7R8S9T0L1", "Team", "edit", "per_user");
    const std::string theirs = task(shared, "Done by Bea");
    const std::string mine = task(shared, "Done by me");
    const std::string open = task(shared, "Open");
    // Bea's completion: the shared completion time, not the user's.
    notes::TasksCompanion byBea =
        notes::TasksCompanion::insert(theirs, shared, "Done by Bea", DateTime::utc(kNow), DateTime::utc(kNow));
    // Uses the ulid of the existing task, so the upsert changes that row. It sets the shared
    // completion fields and leaves the user's own mark unset.
    byBea.set(&notes::TaskRow::completedAt, std::optional<DateTime>(DateTime::utc(kNow)))
        .set(&notes::TaskRow::completedByName, std::optional<std::string>("Bea"));
    testkit::runTask(hub->data().notesDb().upsertTask(std::move(byBea)));
    testkit::runTask(taskRepo().setCompleted(mine, true, kUserName, kUserUlid, true));

    openTasks();
    waitRow(theirs);
    // On a per-user list Bea's completion does not move her task: it stays among the open ones
    // beside the untouched task.
    EXPECT_TRUE(shown(key("task.", open)));
    EXPECT_FALSE(shown(key("task.", mine))) << "completed tasks start hidden";
    // Three tasks, two of them completed by someone, but just one by the user.
    EXPECT_EQ(textOf("tasks.completed"), "Completed (1)");
    EXPECT_FALSE(item(key("task.", theirs, ".box"))->property("checked").toBool());
    click("tasks.completed");
    waitRow(mine);
    EXPECT_TRUE(item(key("task.", mine, ".box"))->property("checked").toBool());
    // There is no menu on a list the user does not own.
    EXPECT_FALSE(shown("tasks.menu"));
    // Edit permission is enough to add tasks, even without owning the list.
    EXPECT_TRUE(shown("tasks.add"));
}

TEST_F(TasksPage, AReadOnlyListHasNoMenuQuickAddOrSheetAndTicksOnlyPerUser) {
    struct Case {
        const char* mode;
        bool boxEnabled;
    };
    openTasks();
    // With "any", a tick would change the list for everybody, so read permission forbids it. With
    // "per_user" the tick is the user's own mark and stays allowed.
    for (const Case& c : {Case{"any", false}, Case{"per_user", true}}) {
        SCOPED_TRACE(c.mode);
        // The two rounds share one database, so each list needs its own ulid; they differ in the
        // last two characters.
        const std::string ulid = std::string("01HZX8Q2V3K4M5N6P7R8S9T0") + (c.boxEnabled ? "P2" : "A1");
        list(ulid, std::string("Read ") + c.mode, "read", c.mode);
        const std::string item1 = task(ulid, "Look only");
        // The first round's list is still there, so the new one is selected by its ulid.
        tasksPage()->select(QString::fromStdString(ulid));
        waitRow(item1);
        EXPECT_FALSE(shown("tasks.menu"));
        EXPECT_FALSE(shown("tasks.add"));
        EXPECT_EQ(item(key("task.", item1, ".box"))->isEnabled(), c.boxEnabled);
        // Tries each way into the sheet and the delete question: a click on the title, then Enter
        // and Delete on the focused row.
        click(key("task.", item1, ".title"));
        item(key("task.", item1))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Return);
        QTest::keyClick(window(), Qt::Key_Delete);
        testkit::drainEvents();
        EXPECT_EQ(pane()->sheet(), nullptr);
        EXPECT_FALSE(shown("taskSheet.save"));
        EXPECT_FALSE(shown("task.delete.confirm"));
        if (c.boxEnabled) {
            click(key("task.", item1, ".box"));
            // The tick is stored as the user's own mark and not as a shared completion.
            ASSERT_TRUE(testkit::waitUntil([&] { return taskRow(item1)->completedByMe; }));
        }
    }
}

TEST_F(TasksPage, TheSheetStoresNineInTheMorningLocalInUtcAndClearsTheDueDate) {
    const std::string home = testkit::runTask(listRepo().create(kUserName, kUserUlid, "Home"));
    const std::string milk = task(home, "Milk");
    openTasks();
    waitRow(milk);
    click(key("task.", milk, ".title"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("taskSheet.save"); }));
    nextFrame();
    EXPECT_EQ(textOf("taskSheet.due"), "Add a due date");
    EXPECT_FALSE(shown("taskSheet.removeDue"));

    click("taskSheet.due");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("datePicker.grid"); }));
    {
        // The picker's question, as the sheet asks it.
        kit::DateRequest* request = pane()->sheet()->askDue();
        // The range runs from 1 January two years before the page clock's 2026 to 1 January five
        // years after it, and starts on today because no due date is set.
        EXPECT_EQ(request->first(), QDate(2024, 1, 1));
        EXPECT_EQ(request->last(), QDate(2031, 1, 1));
        EXPECT_EQ(request->initial(), QDate(2026, 6, 15));
        // This request was made by the test itself, so it is ended without an answer and leaves
        // the due date as it was.
        request->cancel();
    }
    EXPECT_EQ(textOf("datePicker.month"), "June 2026");
    nextFrame();
    click("datePicker.day.20");
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf("taskSheet.due") == "Due Jun 20, 2026"; }));
    EXPECT_TRUE(shown("taskSheet.removeDue"));
    click("taskSheet.save");
    ASSERT_TRUE(testkit::waitUntil([&] { return taskRow(milk)->dueAt.has_value(); }));
    // The picker gives a day without a time. Nine in the morning on 20 June in New York is 13:00
    // UTC, four hours ahead.
    EXPECT_EQ(taskRow(milk)->dueAt->instant(), at(2026, 6, 20, 13)) << "09:00 EDT";
    EXPECT_TRUE(taskRow(milk)->dueAt->isUtc());
    // The sheet must be gone before the row is clicked again further down.
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("taskSheet.save"); }));
    ASSERT_TRUE(testkit::waitUntil([&] { return textOf(key("task.", milk, ".due")) == "Jun 20"; }));

    // Blank title: nothing happens and the sheet stays. Remove due date, then Save, clears it.
    click(key("task.", milk, ".title"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("taskSheet.save"); }));
    nextFrame();
    item("taskSheet.title")->forceActiveFocus();
    // Selects the whole title and replaces it with one space, which counts as blank.
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window(), Qt::Key_Space);
    click("taskSheet.save");
    testkit::drainEvents();
    nextFrame();
    EXPECT_TRUE(shown("taskSheet.save"));
    EXPECT_EQ(taskRow(milk)->title, "Milk");
    // The field still holds that space, so the text becomes " Oat milk"; the stored title further
    // down shows that it is trimmed on saving.
    typeInto("taskSheet.title", "Oat milk");
    // This changes the sheet only. The stored due date goes when Save is pressed.
    click("taskSheet.removeDue");
    EXPECT_EQ(textOf("taskSheet.due"), "Add a due date");
    click("taskSheet.save");
    ASSERT_TRUE(testkit::waitUntil([&] { return !taskRow(milk)->dueAt.has_value(); }));
    EXPECT_EQ(taskRow(milk)->title, "Oat milk");

    // Escape drops the edits.
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("taskSheet.save"); }));
    waitRow(milk);
    click(key("task.", milk, ".title"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("taskSheet.title"); }));
    nextFrame();
    typeInto("taskSheet.title", " never");
    QTest::keyClick(window(), Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return pane()->sheet() == nullptr; }));
    // Lets a save that was wrongly sent arrive before the stored title is compared.
    testkit::drainEvents();
    EXPECT_EQ(taskRow(milk)->title, "Oat milk");
}

// Rows take the focus: Tab from quick add, arrows between rows, Enter edits, Space ticks,
// Delete asks with the focus on Cancel and deletes only through the Delete button.
TEST_F(TasksPage, KeysWalkTheRowsEditTickAndDeleteAfterAsking) {
    const std::string home = testkit::runTask(listRepo().create(kUserName, kUserUlid, "Home"));
    task(home, "Milk");
    task(home, "Eggs");
    openTasks();
    ASSERT_TRUE(testkit::waitUntil([&] { return pane() && pane()->openTasks()->rowCount() == 2; }));
    // The order of the two tasks is read from the model and not assumed, so the test does not
    // depend on how they are sorted.
    const std::string first = pane()->openTasks()->items()[0].row.ulid;
    const std::string second = pane()->openTasks()->items()[1].row.ulid;
    waitRow(second);
    const auto focused = [&] {
        QQuickItem* focus = window()->activeFocusItem();
        return focus ? focus->objectName().toStdString() : std::string();
    };

    item("tasks.add")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Tab);
    EXPECT_EQ(focused(), "task." + first);
    QTest::keyClick(window(), Qt::Key_Tab);
    EXPECT_EQ(focused(), "task." + second) << "the check box is no stop of its own";
    QTest::keyClick(window(), Qt::Key_Up);
    EXPECT_EQ(focused(), "task." + first);
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_EQ(focused(), "task." + second);

    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("taskSheet.save"); }));
    // Enter must open the sheet of the focused row, which is the second one, and not that of the
    // first.
    EXPECT_EQ(pane()->sheet()->title().toStdString(), taskRow(second)->title);
    QTest::keyClick(window(), Qt::Key_Escape);
    ASSERT_TRUE(testkit::waitUntil([&] { return pane()->sheet() == nullptr; }));
    // The closed sheet has to let go of the focus before a row can take it.
    settle();

    item(key("task.", first))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Space);
    ASSERT_TRUE(testkit::waitUntil([&] { return taskRow(first)->completedAt.has_value(); }));

    // The first task is completed and has left the open rows, so the rest of the test works on the
    // second.
    item(key("task.", second))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Delete);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("task.delete.confirm"); }));
    EXPECT_EQ(textOf("confirm.message").toStdString(), taskRow(second)->title);
    // Enter is pressed only once Cancel has the focus; before that it would go to another item and
    // say nothing about the question.
    ASSERT_TRUE(testkit::waitUntil([&] { return focused() == "confirm.cancel"; }));
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return !shown("task.delete.confirm"); }));
    testkit::drainEvents();
    EXPECT_FALSE(taskRow(second)->deletedAt.has_value()) << "Enter right after Delete keeps the task";

    settle();
    item(key("task.", second))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Delete);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("task.delete.confirm"); }));
    nextFrame();
    // The same question again, this time answered with its Delete button, which is the way that
    // marks the row as deleted.
    click("task.delete.confirm");
    ASSERT_TRUE(testkit::waitUntil([&] { return taskRow(second)->deletedAt.has_value(); }));
}

// The task went away while its sheet was open: Save says why and the sheet keeps the edits.
TEST_F(TasksPage, ASaveThatFailsKeepsTheSheetOpenAndSaysWhy) {
    const std::string home = testkit::runTask(listRepo().create(kUserName, kUserUlid, "Home"));
    const std::string milk = task(home, "Milk");
    openTasks();
    waitRow(milk);
    click(key("task.", milk, ".title"));
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("taskSheet.save"); }));
    nextFrame();
    typeInto("taskSheet.title", " and bread");
    // Removes the row behind the open sheet, so that saving has no task to update.
    testkit::runTask(hub->data().notesDb().purgeTask(milk));
    click("taskSheet.save");
    // The toast carries the text of the failure, which names the missing task by its ulid.
    ASSERT_TRUE(testkit::waitUntil([&] { return toastSays(QString::fromStdString("Unknown task: " + milk)); }));
    EXPECT_TRUE(shown("taskSheet.save"));
    EXPECT_EQ(textOf("taskSheet.title"), "Milk and bread");
}

// A picked day is that day at 09:00 local, on either side of both clock changes.
TEST(TaskDueTimes, NineInTheMorningLocalAcrossTheClockChanges) {
    platform::sql::setLocalZone(date::locate_zone("America/New_York"));
    struct Case {
        date::year_month_day day;
        Micros utc;
    };
    using date::literals::operator""_y;
    // New York is five hours behind UTC in winter and four in summer. So 09:00 is 14:00 UTC on 7
    // March and 13:00 on 9 March, then 13:00 on 31 October and 14:00 on 2 November. A fixed offset
    // would fail on one side of each change.
    for (const Case& c : {Case{2026_y / 3 / 7, at(2026, 3, 7, 14)}, Case{2026_y / 3 / 9, at(2026, 3, 9, 13)},
                          Case{2026_y / 10 / 31, at(2026, 10, 31, 13)}, Case{2026_y / 11 / 2, at(2026, 11, 2, 14)}}) {
        EXPECT_EQ(hub::nineInTheMorning(c.day), c.utc) << hub::monthDayYear(c.day);
        // The way back: the stored instant must fall on the picked day again.
        EXPECT_EQ(hub::localDay(c.utc), c.day);
    }
    EXPECT_EQ(hub::monthDayTime(at(2026, 12, 14, 20, 5)), "Dec 14 3:05 PM");
    // 04:30 UTC is 00:30 in New York, still on 1 July, and the 12-hour clock writes the hour after
    // midnight as 12.
    EXPECT_EQ(hub::monthDayTime(at(2026, 7, 1, 4, 30)), "Jul 1 12:30 AM");
    {
        // The system's 24-hour clock reads here too.
        testkit::ScopedClock clock(true);
        EXPECT_EQ(hub::monthDayTime(at(2026, 12, 14, 20, 5)), "Dec 14 15:05");
        EXPECT_EQ(hub::monthDayTime(at(2026, 7, 1, 4, 30)), "Jul 1 00:30");
    }
    // The zone is process-wide, so it is put back for the tests that follow.
    platform::sql::setLocalZone(nullptr);
}

// The page's done rule decides lateness too: on a per-user list the user's own tick makes a
// late task not late any more, whatever the shared completion time says.
TEST(TaskRules, ATaskDoneByThePagesRuleIsNeverOverdue) {
    notes::TaskRow task;
    // Due two weeks before "now", so the task is late unless one of the completion marks says
    // otherwise.
    task.dueAt = DateTime::utc(at(2026, 6, 1));
    const Micros now = at(2026, 6, 15);
    struct Case {
        bool perUser;
        bool byMe;
        bool completedAt;
        bool overdue;
    };
    // In the order perUser, byMe, completedAt, overdue. The last case is the least obvious: on a
    // per-user list a shared completion time alone also stops a task from being late, although the
    // user has not ticked it.
    for (const Case& c : {Case{true, true, false, false}, Case{true, false, false, true}, Case{false, false, true, false},
                          Case{false, false, false, true}, Case{true, false, true, false}}) {
        task.completedByMe = c.byMe;
        task.completedAt = c.completedAt ? std::optional<DateTime>(DateTime::utc(now)) : std::nullopt;
        EXPECT_EQ(hub::taskOverdue(task, c.perUser, now), c.overdue)
            << c.perUser << c.byMe << c.completedAt;
    }
    // Without a due date there is nothing to be late for, even when the task is open.
    task.dueAt.reset();
    EXPECT_FALSE(hub::taskOverdue(task, false, now));
}

TEST(DateRequests, TheInitialDayIsMovedIntoTheRangeAndOutsideDaysAreRefused) {
    // An initial day before the range becomes its first day, and one after it becomes its last.
    kit::DateRequest early(QDate(2024, 1, 1), QDate(2031, 1, 1), QDate(2020, 5, 5), nullptr);
    EXPECT_EQ(early.initial(), QDate(2024, 1, 1));
    kit::DateRequest late(QDate(2024, 1, 1), QDate(2031, 1, 1), QDate(2035, 5, 5), nullptr);
    EXPECT_EQ(late.initial(), QDate(2031, 1, 1));
    // One day past the end is refused, and the request stays open for another pick. The last day
    // itself belongs to the range.
    late.pick(QDate(2031, 1, 2));
    EXPECT_FALSE(late.done());
    late.pick(QDate(2031, 1, 1));
    ASSERT_TRUE(late.done());
    EXPECT_EQ(late.answer()->toDate(), QDate(2031, 1, 1));
}

TEST(NoteTiles, TitleOrPreviewOrNewNote) {
    platform::sql::setLocalZone(date::locate_zone("America/New_York"));
    notes::NoteRow row;
    row.updatedAt = DateTime::utc(at(2026, 12, 14, 20, 5));
    struct Case {
        std::optional<std::string> title;
        std::string text;
        QString heading;
        QString preview;
    };
    // 130 characters, longer than a preview may be: the expected result is 119 of them and an
    // ellipsis, 120 in all.
    const std::string longText(130, 'y');
    // Titles are trimmed, and a blank one gives way to the text. In that case the preview is
    // empty, so that the same words do not appear twice on the tile.
    for (const Case& c : {Case{"  Shopping ", "milk", "Shopping", "milk"}, Case{"   ", "first line", "first line", ""},
                          Case{std::nullopt, "", "New note", ""}, Case{"Only title", "", "Only title", ""},
                          Case{"T", longText, "T", QString(119, QLatin1Char('y')) + QStringLiteral("…")}}) {
        row.title = c.title;
        notes::NoteBody body;
        body.text = c.text;
        // The tile reads the body in its stored JSON form, so the text is converted first.
        row.body = body.toJsonString();
        const hub::NoteTile tile = hub::noteTile(row);
        EXPECT_EQ(tile.heading, c.heading);
        EXPECT_EQ(tile.preview, c.preview);
        EXPECT_EQ(tile.time, "Dec 14 3:05 PM");
    }
    platform::sql::setLocalZone(nullptr);
}

}  // namespace

namespace {

// Sets just the ulid and title, so two rows made with the same arguments give equal tiles, which
// the unchanged-row checks below rely on.
notes::NoteRow row(std::string ulid, std::string title) {
    notes::NoteRow note;
    note.ulid = std::move(ulid);
    note.title = std::move(title);
    return note;
}

std::vector<std::string> ulidsOf(const hub::NoteListModel& model) {
    std::vector<std::string> out;
    for (const auto& tile : model.items()) out.push_back(tile.key);
    return out;
}

// Answers move the list one row at a time and never reset it; a row whose data did not
// change is not touched.
TEST(NoteList, AnswersMoveRowsOneAtATimeWithoutAReset) {
    hub::NoteListModel model;
    // The spies are attached before the first answer and count from there on, so the numbers below
    // are running totals.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // Three signals for three rows: even the first filling goes row by row.
    model.show({row("A", "a"), row("B", "b"), row("C", "c")});
    EXPECT_EQ(inserts.count(), 3);
    // C was edited (so it moved to the top), B went, D is new.
    model.show({row("C", "c2"), row("A", "a"), row("D", "d")});
    // From A, B, C: B is removed, C moves above A, and D is inserted at the end. That is one
    // removal, one move and one more insertion, the fourth in total.
    EXPECT_EQ(ulidsOf(model), (std::vector<std::string>{"C", "A", "D"}));
    EXPECT_EQ(removes.count(), 1);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(inserts.count(), 4);
    ASSERT_EQ(changes.count(), 1);
    // The change of C is reported at row 0, its place after the move.
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(model.data(model.index(0), hub::NoteListModel::HeadingRole).toString(), "c2");
    model.show({row("C", "c2"), row("A", "a"), row("D", "d")});
    EXPECT_EQ(changes.count(), 1) << "the same answer again changes nothing";
    // A row that went to the bottom moves once.
    model.show({row("A", "a"), row("D", "d"), row("C", "c2")});
    // From C, A, D this takes one move if C goes down, but two if A and D go up one after the
    // other; the count below allows just one more.
    EXPECT_EQ(ulidsOf(model), (std::vector<std::string>{"A", "D", "C"}));
    EXPECT_EQ(moves.count(), 2);
    // An empty answer also removes the rows and does not reset the model.
    model.show({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);
}

}  // namespace
