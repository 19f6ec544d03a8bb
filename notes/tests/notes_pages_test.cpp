// The notes pane offscreen against the fake notes server: sign-in states, wide and narrow
// by the pane's own width, typing a note by keys, archive with Undo, search, new notes in
// the pane and a read-only note. Any QML warning fails a test.

#include <cstdlib>
#include <memory>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "notes/data/note_repository.h"
#include "notes/data/reminders/reminder_scheduler.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/qml_harness.h"
#include "testkit/temp_dir.h"
#include "pages_support.h"

Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)

namespace notestest {
namespace {

TEST_F(NotesPages, ReconnectCardWithoutAStoredSession) {
    tokens->session.reset();
    load(700, 600);
    ASSERT_TRUE(waitUntil([&] { return shown("notes-reconnect"); }));
    EXPECT_EQ(needsSignIn, 1);  // the start told the workspace once
    EXPECT_FALSE(shown("notes-list"));
    click("notes-reconnect-button");
    click("notes-reconnect-button");
    EXPECT_EQ(needsSignIn, 3);  // every press reaches the workspace
}

TEST_F(NotesPages, WideShowsTheRailAndTheListBesideTheEditor) {
    load(1000, 800);
    signedIn();
    EXPECT_TRUE(shown("home-rail"));
    EXPECT_FALSE(shown("home-bar"));
    QQuickItem* list = shownItem("notes-list-side");
    ASSERT_TRUE(list);
    // 0.4 of what the rail (80) and its divider (1) leave.
    EXPECT_NEAR(list->width(), 0.4 * (1000 - 81), 1);
    EXPECT_EQ(text("pane-empty-title"), "No note selected");
}

TEST_F(NotesPages, NarrowPaneInAWideWindowShowsTheBottomBar) {
    load(700, 600);
    signedIn();
    EXPECT_TRUE(shown("home-bar"));
    EXPECT_FALSE(shown("home-rail"));
    EXPECT_EQ(text("empty-title"), "Capture your first note");
    // Other tabs show their page; tapping Notes comes back.
    click("tab-tasks");
    ASSERT_TRUE(waitUntil([&] { return shown("tasks-title"); }));
    EXPECT_FALSE(shown("notes-list"));
    click("tab-shared");
    ASSERT_TRUE(waitUntil([&] { return shown("notes-placeholder"); }));
    click("tab-notes");
    ASSERT_TRUE(waitUntil([&] { return shown("notes-list"); }));
}

TEST_F(NotesPages, TypingANoteByKeysStoresTitleAndBody) {
    load(700, 600);
    signedIn();
    click("new-note-fab");
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* field = shownItem("note-title");
        return field && field->hasActiveFocus();
    }));
    typeText("Groceries");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    typeText("milk");
    const auto column = [&](const char* name) {
        return storedText(*db, std::string("SELECT ") + name + " FROM notes WHERE ?1 = ?1 LIMIT 1", "x");
    };
    ASSERT_TRUE(waitUntil([&] { return notes::NoteBody::parse(column("body")).text == "milk"; }));
    EXPECT_EQ(column("title"), "Groceries");

    // A checklist by keys, then Escape leaves the field and Escape again leaves the page.
    click("add-checklist");
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* first = shownItem("check-item-0");
        return first && first->hasActiveFocus();
    }));
    typeText("eggs");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("check-item-1"); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("note-title"); }));
    const auto body = notes::NoteBody::parse(column("body"));
    ASSERT_EQ(body.checklists.size(), 1u);
    EXPECT_EQ(body.checklists[0][0].text, "eggs");

    // Reopened, both lines come back.
    const std::string ulid = column("ulid");
    click(QString::fromStdString("note-card-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return text("note-title") == "Groceries\nmilk"; }));
}

TEST_F(NotesPages, ArchiveSwipeHidesTheRowAndUndoBringsItBack) {
    load(700, 600);
    signedIn();
    const std::string ulid = addNote("Old receipts");
    const QString row = QString::fromStdString("swipe-" + ulid);
    ASSERT_TRUE(waitUntil([&] { return shown(row); }));
    swipe(ulid, 0.2);  // too short: springs back
    ASSERT_TRUE(waitUntil([&] { return shownItem(row) && shownItem(row)->isVisible(); }));
    swipe(ulid, -0.6);
    ASSERT_TRUE(waitUntil([&] { return !shown(row); }));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Note archived"; }));
    EXPECT_EQ(text("empty-title"), "Capture your first note");
    click("notice-action");
    ASSERT_TRUE(waitUntil([&] { return shown(row); }));
    EXPECT_FALSE(runTask(scope().noteRepository().find(ulid))->archived);
}

TEST_F(NotesPages, SearchWithoutAMatch) {
    load(700, 600);
    signedIn();
    addNote("Groceries");
    ASSERT_TRUE(waitUntil([&] { return !shown("notes-empty"); }));
    click("notes-search");
    typeText("zebra");
    ASSERT_TRUE(waitUntil([&] { return text("empty-title") == "No matches"; }));
    EXPECT_EQ(text("empty-message"), "Nothing in your notes matches \"zebra\".");
    EXPECT_FALSE(shown("open-archive"));
}

TEST_F(NotesPages, EachNewNotePressOpensAFreshEditorInThePane) {
    load(1000, 800);
    signedIn();
    click("new-note-fab");
    ASSERT_TRUE(waitUntil([&] { return shown("note-pane-new:0"); }));
    typeText("First");
    click("new-note-fab");
    ASSERT_TRUE(waitUntil([&] { return shown("note-pane-new:1") && !shown("note-pane-new:0"); }));
    EXPECT_EQ(text("note-title"), "");
    // The replaced editor stored what was typed.
    ASSERT_TRUE(waitUntil([&] {
        return storedText(*db, "SELECT title FROM notes WHERE ?1 = ?1 LIMIT 1", "x") == "First";
    }));
}

TEST_F(NotesPages, AReadOnlyNoteCannotChange) {
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Their list", "bread");
    exec(*db, "UPDATE notes SET permission = 'read', owner_name = 'Ben' WHERE ulid = ?1", {ulid});
    click(QString::fromStdString("note-card-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return text("note-title") == "Their list\nbread"; }));
    QQuickItem* field = shownItem("note-title");
    EXPECT_TRUE(field->property("readOnly").toBool());
    EXPECT_FALSE(shown("note-more"));
    EXPECT_FALSE(shown("add-checklist"));
    EXPECT_TRUE(text("note-caption").contains("Ben · view only"));
    click("note-title");
    typeText("x");
    EXPECT_EQ(text("note-title"), "Their list\nbread");
}

// Pictures for a person to look at, only when NOTES_SHOTS names a folder; run under xvfb.
TEST_F(NotesPages, SavesPicturesWhenAsked) {
    const char* folder = std::getenv("NOTES_SHOTS");
    if (!folder) GTEST_SKIP() << "set NOTES_SHOTS to a folder to save pictures";
    const QDir out(QString::fromLocal8Bit(folder));
    ASSERT_TRUE(out.exists());
    const auto save = [&](const QString& name) {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() > 400; }, std::chrono::seconds(2));
        ASSERT_TRUE(qml.savePng(out.filePath(name + ".png"))) << name.toStdString();
    };
    const QVariantMap dark{{"background", QColor(0x14, 0x13, 0x1A)}, {"surface", QColor(0x1E, 0x1D, 0x26)},
                           {"foreground", QColor(0xEC, 0xEB, 0xF2)}, {"primary", QColor(0xA9, 0x9C, 0xFF)},
                           {"onPrimary", QColor(0x1C, 0x1B, 0x22)},  {"line", QColor(0x34, 0x32, 0x40)},
                           {"dark", true}};
    load(700, 700);
    signedIn();
    save("notes-empty-light");
    const std::string first = addNote("Groceries", "milk, eggs");
    addNote("Trip to the coast", "Book the ferry");
    runTask(scope().noteRepository().setPinned(first, true));
    save("notes-list-light");
    qml.root()->setProperty("paneWidth", 1100);
    click(QString::fromStdString("note-card-" + first));
    click("add-checklist");
    typeText("bread");
    save("notes-wide-editor-light");
    qml.root()->setProperty("look", dark);
    save("notes-wide-editor-dark");
}

}  // namespace
}  // namespace notestest
