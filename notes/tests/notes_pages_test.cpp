// The notes pane offscreen against the fake notes server: sign-in states, wide and narrow
// by the pane's own width, typing a note by keys, archive with Undo, search, new notes in
// the pane, a read-only note, and long notes. Any QML warning fails a test.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kit/qml/theme_look.h"
#include "notes/data/note_repository.h"
#include "notes/data/reminders/reminder_scheduler.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/features/note_attachments_model.h"
#include "notes/features/note_editor_model.h"
#include "notes/features/notices.h"
#include "notes/features/router.h"
#include "notes/qml/notes_pane_model.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/connectivity/connectivity.h"
#include "platform/prefs/prefs.h"
#include "testkit/qml_harness.h"
#include "testkit/temp_dir.h"
#include "pages_support.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)

namespace notestest {
namespace {

// Whether the kit's focus mark of `control` shows: the style places it inside the control.
bool markShown(const QQuickItem* control) {
    if (!control) return false;
    for (const QQuickItem* child : control->childItems())
        if (child->objectName() == "kit.focusMark") return child->isVisible();
    return false;
}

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
    // 0.4 of what the rail (80) and its divider (1) leave, once the first rows are in.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* list = shownItem("notes-list-side");
        return list && std::abs(list->width() - 0.4 * (1000 - 81)) <= 1;
    }));
    EXPECT_EQ(text("pane-empty-title"), "No note selected");
}

TEST_F(NotesPages, NarrowPaneInAWideWindowShowsTheBottomBar) {
    load(700, 600);
    signedIn();
    EXPECT_TRUE(shown("home-bar"));
    EXPECT_FALSE(shown("home-rail"));
    ASSERT_TRUE(waitUntil([&] { return text("empty-title") == "Capture your first note"; }));
    // Other tabs show their page; tapping Notes comes back.
    click("tab-tasks");
    ASSERT_TRUE(waitUntil([&] { return shown("tasks-title"); }));
    EXPECT_FALSE(shown("notes-list"));
    click("tab-shared");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-title"); }));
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

// A new note the server has not seen yet: Tab from its text moves to the toolbar with the
// focus mark (a Space there is not a surprise), and asking the server for its attachments,
// which it cannot know, shows no error.
TEST_F(NotesPages, TabLeavesANewNotesTextForTheToolbarWithoutAnError) {
    load(1000, 800);
    signedIn();
    server.script("POST", "/notes", testkit::Reply::json(503, {{"message", "Try later."}}));
    press("new-note-fab");
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* field = shownItem("note-title");
        return field && field->hasActiveFocus();
    }));
    typeText("Second");
    std::string ulid;
    ASSERT_TRUE(waitUntil([&] {
        ulid = storedText(*db, "SELECT ulid FROM notes WHERE title = ?1", "Second");
        return ulid != "<no row>";
    }));
    // Its attachments were asked for, and the answer has landed.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* section = item("note-attachments");
        auto* model = section ? qobject_cast<notes::NoteAttachmentsModel*>(section->property("model").value<QObject*>()) : nullptr;
        return model && model->loads() > 0;
    }));
    EXPECT_FALSE(server.http().requests("GET", "/api/v1/notes/" + ulid).empty());

    QTest::keyClick(qml.window(), Qt::Key_Tab);
    QQuickItem* now = qml.window()->activeFocusItem();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->objectName(), "add-checklist");
    EXPECT_TRUE(markShown(now));
    EXPECT_EQ(storedText(*db, "SELECT title FROM notes WHERE ulid = ?1", ulid), "Second");
    EXPECT_FALSE(shown("notice-text")) << text("notice-text").toStdString();
}

// Narrow, by keys: once the new note is stored the page names it and stays the same page,
// so coming back from the friends page (through the share sheet) shows that note and
// typing goes on in it rather than starting a second one.
TEST_F(NotesPages, ANewNotesPageNamesItOnceStoredAndBackComesToIt) {
    load(700, 600);
    signedIn();
    notes::Router* router = paneModel()->router();
    const auto count = [&] { return storedText(*db, "SELECT COUNT(*) FROM notes WHERE ?1 = ?1", "x"); };
    const auto title = [&] { return storedText(*db, "SELECT title FROM notes WHERE ?1 = ?1 LIMIT 1", "x"); };
    press("new-note-fab");
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* field = shownItem("note-title");
        return field && field->hasActiveFocus();
    }));
    EXPECT_EQ(router->location(), "/note");
    QPointer<QQuickItem> field = shownItem("note-title");
    typeText("Groceries");
    ASSERT_TRUE(waitUntil([&] { return title() == "Groceries"; }));
    const std::string ulid = storedText(*db, "SELECT ulid FROM notes WHERE ?1 = ?1 LIMIT 1", "x");
    ASSERT_TRUE(waitUntil([&] { return router->location() == "/note/" + ulid; })) << router->location();
    // The same page, still taking the keys.
    EXPECT_EQ(shownItem("note-title"), field.data());
    EXPECT_TRUE(field && field->hasActiveFocus());
    typeText(" list");
    ASSERT_TRUE(waitUntil([&] { return title() == "Groceries list"; }));

    // No friends yet: the share sheet leads to the friends page; Back returns to the note.
    press("note-share");
    press("add-friends");
    ASSERT_TRUE(waitUntil([&] { return shown("friends-page"); }));
    EXPECT_EQ(router->location(), "/friends");
    press("page-back");
    ASSERT_TRUE(waitUntil([&] { return text("note-title") == "Groceries list"; })) << text("note-title").toStdString();
    EXPECT_EQ(router->location(), "/note/" + ulid);
    click("note-title");
    QTest::keyClick(qml.window(), Qt::Key_End, Qt::ControlModifier);
    typeText("!");
    ASSERT_TRUE(waitUntil([&] { return title() == "Groceries list!"; }));
    EXPECT_EQ(count(), "1");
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

TEST_F(NotesPages, PinAndArchiveFromTheKeyboardThroughTheTilesMenu) {
    load(700, 600);
    signedIn();
    const std::string ulid = addNote("Old receipts");
    const QString row = QString::fromStdString("swipe-" + ulid);
    const auto menuFor = [&](const char* item) {
        ASSERT_TRUE(waitUntil([&] { return shown(row); }));
        shownItem(row)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(qml.window(), Qt::Key_Menu);
        ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString(item + ulid)); })) << item;
    };

    menuFor("note-pin-");
    EXPECT_EQ(text(QString::fromStdString("note-pin-" + ulid)), "Pin");
    QTest::keyClick(qml.window(), Qt::Key_Down);
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return runTask(scope().noteRepository().find(ulid))->pinned; }));
    // The menu has gone and the list has made the row anew as a pinned one.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* tile = shownItem(row);
        QObject* note = tile ? tile->property("note").value<QObject*>() : nullptr;
        return !shown(QString::fromStdString("note-pin-" + ulid)) && note && note->property("pinned").toBool();
    }));

    menuFor("note-archive-");
    EXPECT_EQ(text(QString::fromStdString("note-pin-" + ulid)), "Unpin");
    QTest::keyClick(qml.window(), Qt::Key_Down);
    QTest::keyClick(qml.window(), Qt::Key_Down);
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Note archived"; }));
    EXPECT_FALSE(shown(row));
    EXPECT_TRUE(runTask(scope().noteRepository().find(ulid))->archived);
}

// The note's More sheet opened by keys takes them: Pin first, then Tab through Archive,
// the colours and Move to trash, and Space moves the note to the trash.
TEST_F(NotesPages, TheMoreSheetOfANoteTakesTheKeys) {
    load(700, 600);
    signedIn();
    const std::string ulid = addNote("Old receipts");
    click(QString::fromStdString("note-card-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return text("note-title") == "Old receipts"; }));
    press("note-more");
    ASSERT_TRUE(waitUntil([&] { return shown("note-more-sheet"); }));
    const auto focusedName = [&] {
        QQuickItem* now = qml.window()->activeFocusItem();
        return now ? now->objectName() : QStringLiteral("<none>");
    };
    ASSERT_TRUE(waitUntil([&] { return focusedName() == "pin-button"; })) << focusedName().toStdString();
    // Opened from the keyboard, its first control shows where the keys are.
    EXPECT_TRUE(markShown(qml.window()->activeFocusItem()));
    QStringList seen;
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(qml.window(), Qt::Key_Tab);
        seen << focusedName();
        if (focusedName() == "note-trash") break;
    }
    for (const char* name : {"archive-button", "color-amber", "note-trash"})
        EXPECT_TRUE(seen.contains(QLatin1String(name))) << name << " not in " << seen.join(' ').toStdString();
    ASSERT_EQ(focusedName(), "note-trash");
    QTest::keyClick(qml.window(), Qt::Key_Space);
    // The question opens on its safe choice; the confirm button moves the note.
    ASSERT_TRUE(waitUntil([&] { return focusedName() == "confirm-cancel"; })) << focusedName().toStdString();
    EXPECT_TRUE(markShown(qml.window()->activeFocusItem()));
    QTest::keyClick(qml.window(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(), "confirm-ok");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return storedText(*db, "SELECT deleted_at FROM notes WHERE ulid = ?1", ulid) != "<null>";
    }));
}

// The friend rows of the share sheet, the Share itself, are reached by Tab and share on Enter.
TEST_F(NotesPages, TabReachesTheShareSheetsFriendRows) {
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Trip", "ferry at 9");
    server.befriend(kAnna, kBen);
    push(ulid);
    runTask(scope().sync().syncNow());
    click(QString::fromStdString("note-card-" + ulid));
    press("note-share");
    const QString friendRow = "friend-" + QString(kBen);
    ASSERT_TRUE(waitUntil([&] { return shown("share-sheet") && shown(friendRow); }));
    // It opens on its choice of permission, with the focus mark there.
    QQuickItem* first = qml.window()->activeFocusItem();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), "permission-write");
    EXPECT_TRUE(markShown(first));
    QStringList seen;
    for (int step = 0; step < 6 && !seen.contains(friendRow); ++step) {
        QTest::keyClick(qml.window(), Qt::Key_Tab);
        QQuickItem* now = qml.window()->activeFocusItem();
        seen << (now ? now->objectName() : QStringLiteral("<none>"));
    }
    ASSERT_TRUE(seen.contains(friendRow)) << seen.join(' ').toStdString();
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("shared-" + QString(kBen)); }));
}

// Scrolled so that the "Pinned" heading passes under the bar, the bar's title stands alone:
// the bar looks the same whether the list is drawn or not.
TEST_F(NotesPages, NothingOfTheListShowsThroughTheCollapsedBar) {
    load(700, 600);
    signedIn();
    for (int i = 0; i < 12; ++i) {
        const std::string ulid = addNote("Note " + std::to_string(i), "text");
        if (i < 6) runTask(scope().noteRepository().setPinned(ulid, true));
    }
    ASSERT_TRUE(waitUntil([&] { return shownItem("notes-list")->property("count").toInt() == 14; }));
    QQuickItem* list = shownItem("notes-list");
    // The "Pinned" heading (the first row) sits under the bar; the rows arriving late make
    // the view anew at its top, so it is put there again until the bar shows.
    ASSERT_TRUE(waitUntil([&] {
        list->setProperty("contentY", list->property("originY").toDouble() - 20);
        return shown("notes-bar-title");
    }));
    QQuickItem* bar = shownItem("notes-bar");
    const QRect barArea = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).toRect();
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() > 400; }, std::chrono::seconds(2));  // the fades end
    const QImage withList = qml.window()->grabWindow().copy(barArea);
    list->setVisible(false);
    testkit::drainEvents();
    const QImage without = qml.window()->grabWindow().copy(barArea);
    list->setVisible(true);
    EXPECT_EQ(withList, without);
}

TEST_F(NotesPages, TheNotesListSyncsByF5ItsSyncButtonAndAPullPastTheTop) {
    load(700, 600);
    signedIn();
    const auto pulls = [&] { return server.http().requests("GET", "/api/v1/notes").size(); };
    const auto idle = [&] { return paneModel()->property("syncIcon").toString() != "progress"; };
    const std::function<void()> gestures[] = {
        [&] { QTest::keyClick(qml.window(), Qt::Key_F5); },
        [&] { click("sync-status"); },
        [&] { dragBy("notes-list", 240); },
    };
    for (std::size_t i = 0; i < std::size(gestures); ++i) {
        // A pass already running would answer for the new one.
        ASSERT_TRUE(waitUntil(idle)) << i;
        const std::size_t before = pulls();
        gestures[i]();
        EXPECT_TRUE(waitUntil([&] { return pulls() > before; })) << i;
    }
}

TEST_F(NotesPages, EveryPageThatRefreshesByAPullAlsoDoesByF5AndItsSyncButton) {
    load(700, 600);
    signedIn();
    const auto pulls = [&] { return server.http().requests("GET", "/api/v1/notes").size(); };
    const auto idle = [&] { return paneModel()->property("syncIcon").toString() != "progress"; };
    const auto refreshes = [&](const std::function<void()>& gesture, const std::string& where) {
        ASSERT_TRUE(waitUntil(idle)) << where;
        const std::size_t before = pulls();
        gesture();
        EXPECT_TRUE(waitUntil([&] { return pulls() > before; })) << where;
    };
    // A click on a tab leaves the focus on the tab: F5 still reaches the page shown.
    for (const char* tab : {"tasks", "reminders", "shared", "activity"}) {
        click(QString("tab-") + tab);
        ASSERT_TRUE(waitUntil([&] { return shown(QString(tab) + "-title"); })) << tab;
        refreshes([&] { QTest::keyClick(qml.window(), Qt::Key_F5); }, std::string(tab) + " F5");
        refreshes([&] { click("sync-status"); }, std::string(tab) + " button");
    }
    // The trash has no sync button; F5 fetches it again.
    click("tab-notes");
    click("open-trash");
    ASSERT_TRUE(waitUntil([&] { return shown("trash-title"); }));
    refreshes([&] { QTest::keyClick(qml.window(), Qt::Key_F5); }, "trash F5");
}

TEST_F(NotesPages, TheLargeTitleMovesIntoTheBarOnceScrolledPast36Points) {
    load(700, 600);
    signedIn();
    for (int i = 0; i < 12; ++i) addNote("Note " + std::to_string(i));
    ASSERT_TRUE(waitUntil([&] { return shownItem("notes-list")->property("count").toInt() >= 12; }));
    QQuickItem* list = shownItem("notes-list");
    QQuickItem* title = shownItem("notes-title");
    const double restY = title->mapToScene({}).y();
    const auto scrollTo = [&](double offset) {
        list->setProperty("contentY", list->property("originY").toDouble() - list->property("topMargin").toDouble() + offset);
        testkit::drainEvents();
    };
    EXPECT_FALSE(shown("notes-bar-title"));
    // The bar's buttons keep to its end whether or not the small title shows.
    const auto settingsX = [&] { return shownItem("open-settings")->mapToScene({}).x(); };
    const double endX = settingsX();
    EXPECT_GT(endX, 600);
    scrollTo(36);
    EXPECT_FALSE(shown("notes-bar-title"));
    EXPECT_DOUBLE_EQ(restY - title->mapToScene({}).y(), 36);
    scrollTo(37);
    ASSERT_TRUE(waitUntil([&] { return shown("notes-bar-title"); }));
    EXPECT_EQ(text("notes-bar-title"), "Notes");
    EXPECT_EQ(settingsX(), endX);
    scrollTo(0);
    ASSERT_TRUE(waitUntil([&] { return !shown("notes-bar-title"); }));
    EXPECT_DOUBLE_EQ(title->mapToScene({}).y(), restY);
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

// Leaving the section ends the pane; opening it again shows the new note being typed in
// the pane, not a second empty editor.
TEST_F(NotesPages, ANewNoteInThePaneIsShownAgainWhenTheSectionOpensAgain) {
    load(1000, 800);
    signedIn();
    click("new-note-fab");
    ASSERT_TRUE(waitUntil([&] { return shown("note-pane-new:0"); }));
    typeText("Draft");
    ASSERT_TRUE(waitUntil([&] {
        return storedText(*db, "SELECT title FROM notes WHERE ?1 = ?1 LIMIT 1", "x") == "Draft";
    }));
    qml.root()->setProperty("paneShown", false);
    ASSERT_TRUE(waitUntil([&] { return !item("pane"); }));
    qml.root()->setProperty("paneShown", true);
    signedIn();
    ASSERT_TRUE(waitUntil([&] { return shown("note-pane-new:0"); }));
    ASSERT_TRUE(waitUntil([&] { return text("note-title") == "Draft"; })) << text("note-title").toStdString();
    EXPECT_EQ(storedText(*db, "SELECT COUNT(*) FROM notes WHERE ?1 = ?1", "x"), "1");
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

TEST_F(NotesPages, TheShareSheetSharesViewOnlyAndKeepsAFriendWhoseShareFailed) {
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Trip", "ferry at 9");
    server.befriend(kAnna, kBen);
    push(ulid);
    runTask(scope().sync().syncNow());  // a pass that surely started after the friendship
    click(QString::fromStdString("note-card-" + ulid));
    click("note-share");
    ASSERT_TRUE(waitUntil([&] { return shown("share-sheet") && shown("friend-" + QString(kBen)); }));
    EXPECT_EQ(text("share-heading"), "Share \"Trip\"");

    // No connection: the message, and Ben is still there to try again.
    server.script("POST", "/notes/[^/]+/shares", testkit::Reply::drop());
    press("friend-" + QString(kBen));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Sharing needs a connection."; }));
    server.clearScripts();
    ASSERT_TRUE(waitUntil([&] { return shown("friend-" + QString(kBen)); }));
    EXPECT_FALSE(shown("shared-" + QString(kBen)));

    press("permission-read");
    press("friend-" + QString(kBen));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Shared with Ben"; }));
    const auto shares = server.http().requests("POST", "/api/v1/notes/" + ulid + "/shares");
    ASSERT_FALSE(shares.empty());
    EXPECT_EQ(shares.back().json()["permission"], "read");
    ASSERT_TRUE(waitUntil([&] { return shown("shared-" + QString(kBen)); }));
    EXPECT_FALSE(shown("friend-" + QString(kBen)));

    // Escape closes the sheet; the pane lets go of it.
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("share-sheet"); }));
    EXPECT_EQ(paneModel()->shareSheet(), nullptr);
}

TEST_F(NotesPages, AttachmentsAreRemovedAfterAskingAndAddedFromThePickedFile) {
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Scans", "receipts");
    push(ulid);
    runTask(scope().attachmentsApi().upload(ulid, std::string(3000, 'x'), "scan.pdf"));
    const QString row = QString::fromStdString("attachment-" + server.attachments(ulid)[0]["ulid"].get<std::string>());
    const QString remove = QString(row).replace("attachment-", "attachment-remove-");
    click(QString::fromStdString("note-card-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return shown(row); }));

    // Remove asks first, with the focus on "Cancel": Enter there and Escape both answer no
    // and keep the file; the confirm button removes it.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        press(remove);
        ASSERT_TRUE(waitUntil([&] { return shown("confirm-sheet"); }));
        EXPECT_EQ(text("confirm-title"), "Remove scan.pdf?");
        ASSERT_TRUE(waitUntil([&] { return shownItem("confirm-cancel")->hasActiveFocus(); }));
        QTest::keyClick(qml.window(), key);
        ASSERT_TRUE(waitUntil([&] { return !shown("confirm-sheet") && paneModel()->confirmation() == nullptr; }));
        EXPECT_EQ(server.attachments(ulid).size(), 1u);
    }
    press(remove);
    press("confirm-ok");
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Attachment removed"; }));
    EXPECT_TRUE(server.attachments(ulid).empty());
    ASSERT_TRUE(waitUntil([&] { return !shown(row); }));
    EXPECT_FALSE(shown("note-attachments")) << "no files: the section takes no space";

    // The file dialog's question is answered with a file of 3000 bytes: it is sent and the
    // section reloads to show it.
    const std::string path = dir.file("photo.pdf");
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'x'));
    }
    click("add-attachment");
    ASSERT_TRUE(waitUntil([&] { return paneModel()->filePick() != nullptr; }));
    paneModel()->filePick()->finish(QUrl::fromLocalFile(QString::fromStdString(path)));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Attached photo.pdf"; }));
    ASSERT_EQ(server.attachments(ulid).size(), 1u);
    const QString added = QString::fromStdString("attachment-" + server.attachments(ulid)[0]["ulid"].get<std::string>());
    ASSERT_TRUE(waitUntil([&] { return shown(added); })) << "the section reloads after an add";
    EXPECT_EQ(paneModel()->filePick(), nullptr);
}

TEST_F(NotesPages, OfflineTheAttachmentsHideAndAnAddSaysItNeedsAConnection) {
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Scans", "receipts");
    push(ulid);
    const std::string path = dir.file("photo.png");
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(10, 'x'));
    }
    runTask(scope().attachmentsApi().upload(ulid, std::string(10, 'x'), "photo.png"));
    click(QString::fromStdString("note-card-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return shown("note-attachments"); }));

    net->set(false);
    ASSERT_TRUE(waitUntil([&] { return !shown("note-attachments"); }));
    server.script("POST", "/notes/[^/]+/attachments", testkit::Reply::drop());
    click("add-attachment");
    ASSERT_TRUE(waitUntil([&] { return paneModel()->filePick() != nullptr; }));
    paneModel()->filePick()->finish(QUrl::fromLocalFile(QString::fromStdString(path)));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Attachments need a connection."; }));
    server.clearScripts();

    // Back online, the list comes back.
    net->set(true);
    ASSERT_TRUE(waitUntil([&] { return shown("note-attachments"); }));
}

TEST_F(NotesPages, WithConnectivityUnknownTheAttachmentsAreListedAndAFailedListKeepsThem) {
    // No network service to ask, as on many Linux machines: the list is tried all the same.
    net->set(std::nullopt);
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Scans", "receipts");
    push(ulid);
    runTask(scope().attachmentsApi().upload(ulid, std::string(10, 'x'), "photo.png"));
    const QString row = QString::fromStdString("attachment-" + server.attachments(ulid)[0]["ulid"].get<std::string>());
    click(QString::fromStdString("note-card-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return shown(row); }));

    // A list that gets no answer keeps the rows, and viewing is no reason for a message.
    auto* section = qobject_cast<notes::NoteAttachmentsModel*>(item("note-attachments")->property("model").value<QObject*>());
    ASSERT_NE(section, nullptr);
    const int loads = section->loads();
    server.script("GET", "/notes/[^/]+", testkit::Reply::drop());
    net->set(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return section->loads() > loads; }));
    EXPECT_TRUE(shown(row));
    EXPECT_FALSE(shown("notice-text")) << text("notice-text").toStdString();
    server.clearScripts();
}

class SyncStatusTruthPages : public NotesPages {
protected:
    // The attachments section of the open note (hidden while it has no rows).
    notes::NoteAttachmentsModel* attachments() {
        QQuickItem* section = item("note-attachments");
        return section ? qobject_cast<notes::NoteAttachmentsModel*>(section->property("model").value<QObject*>())
                       : nullptr;
    }
};

// Opening a note while the notes server cannot be reached, with the network's state unknown
// (no network service to ask) or reported online, shows the note and no attachment message;
// only adding an attachment says it needs a connection.
TEST_F(SyncStatusTruthPages, OpeningANoteWithTheServerOutOfReachShowsNoAttachmentMessage) {
    net->set(std::nullopt);
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Groceries", "milk");
    const std::string path = dir.file("photo.png");
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(10, 'x'));
    }
    server.script("GET", "/notes/[^/]+", testkit::Reply::drop());
    server.script("POST", "/notes/[^/]+/attachments", testkit::Reply::drop());

    click(QString::fromStdString("note-card-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return text("note-title") == "Groceries\nmilk"; }));
    ASSERT_TRUE(waitUntil([&] { return attachments() && attachments()->loads() >= 1; }));
    EXPECT_FALSE(shown("notice-text")) << text("notice-text").toStdString();
    EXPECT_FALSE(shown("note-attachments"));

    // Reported online, the list is asked again and fails the same way: still nothing said.
    const int loads = attachments()->loads();
    net->set(true);
    ASSERT_TRUE(waitUntil([&] { return attachments()->loads() > loads; }));
    EXPECT_FALSE(shown("notice-text")) << text("notice-text").toStdString();

    click("add-attachment");
    ASSERT_TRUE(waitUntil([&] { return paneModel()->filePick() != nullptr; }));
    paneModel()->filePick()->finish(QUrl::fromLocalFile(QString::fromStdString(path)));
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Attachments need a connection."; }));
    server.clearScripts();
}

TEST_F(NotesPages, ASheetAnsweredAfterThePaneWentChangesNothing) {
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Scans", "receipts");
    click(QString::fromStdString("note-card-" + ulid));
    ASSERT_TRUE(waitUntil([&] { return text("note-title") == "Scans\nreceipts"; }));
    click("add-attachment");
    ASSERT_TRUE(waitUntil([&] { return paneModel()->filePick() != nullptr; }));
    QPointer<kit::KitRequest> pick = paneModel()->filePick();
    // The pane goes (the workspace left the section) with the question open: the attach
    // flow hears none and sends nothing.
    qml.root()->setProperty("paneShown", false);
    ASSERT_TRUE(waitUntil([&] { return pick.isNull() && !item("pane"); }));
    runTask(scope().sync().syncNow());
    EXPECT_TRUE(server.http().requests("POST", "/api/v1/notes/" + ulid + "/attachments").empty());
    // A new pane for the same app starts without a question.
    qml.root()->setProperty("paneShown", true);
    signedIn();
    EXPECT_EQ(paneModel()->filePick(), nullptr);
}

TEST_F(NotesPages, AnEditorForANoteThatIsNotHereShowsNotFound) {
    load(700, 600);
    signedIn();
    paneModel()->router()->push(QStringLiteral("/note/01HNOTHERE0000000000000000"));
    ASSERT_TRUE(waitUntil([&] { return shown("note-not-found"); }));
    EXPECT_EQ(text("note-missing-title"), "Note not found");
    EXPECT_FALSE(shown("note-title"));
    EXPECT_FALSE(shown("add-checklist"));
}

TEST_F(NotesPages, TheLookFollowsTheThemeModeAndTheWorkspacesChanges) {
    load(700, 600);
    signedIn();
    const auto background = [&] { return item("notes-background")->property("color").value<QColor>(); };
    EXPECT_EQ(background(), QColor(0xF4, 0xF3, 0xF8));
    qml.root()->setProperty("themeMode", 2);
    ASSERT_TRUE(waitUntil([&] { return background() == QColor(0x14, 0x13, 0x1A); }));
    // The workspace changes the dark look in place: the pane follows.
    kit::ThemeData changed = lookData(true);
    changed.pageBackground = kit::Color::rgb(0x202020);
    dark.setData(changed);
    ASSERT_TRUE(waitUntil([&] { return background() == QColor(0x20, 0x20, 0x20); }));
    // Changes to the look not in force leave the pane alone.
    kit::ThemeData other = lookData(false);
    other.pageBackground = kit::Color::rgb(0x808080);
    light.setData(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(background(), QColor(0x20, 0x20, 0x20));
    qml.root()->setProperty("themeMode", 1);
    ASSERT_TRUE(waitUntil([&] { return background() == QColor(0x80, 0x80, 0x80); }));
}

// ---- Long notes: a note grows no larger than NoteBody::kMaxNoteBytes (its title and
// stored body in bytes of their JSON text); a change that would pass it is refused, told,
// and the text as it was stays in the editor and in the database, while a note already
// past it may shrink. A paste past the limit is refused before it reaches the text area,
// by Ctrl+V and Shift+Insert alike. A long text builds only the paragraphs in view.

constexpr std::size_t kLargestNote = notes::NoteBody::kMaxNoteBytes;

// The note's size as stored: its title as a JSON string and its body's JSON text.
std::size_t storedNoteBytes(const notes::NoteRow& row) {
    return (row.title ? nlohmann::json(*row.title).dump().size() : 0) + row.body.size();
}

// A body text of letters that makes a note titled `title` `headroom` bytes short of the limit.
std::string bodyShortOfTheLargestNote(const std::string& title, std::size_t headroom) {
    const std::size_t frame = nlohmann::json(title).dump().size() + notes::NoteBody{"a", {}}.toJsonString().size() - 1;
    // Lines of 99 letters, 101 bytes with their escaped line break, then the rest in letters.
    std::size_t left = kLargestNote - frame - headroom;
    std::string body;
    for (; left > 101 + 100; left -= 101) body += std::string(99, 'a') + "\n";
    return body + std::string(left, 'a');
}

struct LongNotes : NotesPages {
    notes::Notices notices;

    // The app without its pane, and a note in it.
    std::string started(const std::string& title, const std::string& body) {
        makeController();
        runTask(controller->start());
        return addNote(title, body);
    }
    // A view-model over the app's scope, without the pane.
    std::unique_ptr<notes::NoteEditorModel> editor(const std::string& ulid) {
        notes::NoteEditorModel::Options o;
        o.ulid = ulid;
        o.inPane = true;
        o.autosaveDelay = std::chrono::milliseconds(5);
        auto m = std::make_unique<notes::NoteEditorModel>(scope(), nullptr, notices, std::move(o));
        EXPECT_TRUE(waitUntil([&] { return m->loaded(); }));
        return m;
    }
    notes::NoteRow row(const std::string& ulid) { return *runTask(scope().noteRepository().find(ulid)); }
    // What waits for the autosave is stored.
    void stored(notes::NoteEditorModel& m) {
        runTask(m.storePending());
        ASSERT_TRUE(waitUntil([&] { return !m.autosavePending() && !m.saver()->busy(); }));
    }
    QQuickItem* textArea() { return shownItem("note-title"); }
    // Opens the note in the wide pane with the caret at the end of its text.
    void openAtTheEnd(const std::string& ulid, const QString& text) {
        click(QString::fromStdString("note-card-" + ulid));
        ASSERT_TRUE(waitUntil([&] { return this->text("note-title") == text; }));
        // On its first line: the middle of a long text is out of view.
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, textArea()->mapToScene(QPointF(20, 10)).toPoint());
        ASSERT_TRUE(waitUntil([&] { return textArea()->hasActiveFocus(); }));
        QTest::keyClick(qml.window(), Qt::Key_End, Qt::ControlModifier);
    }
};

// Exactly at the limit is taken and stored at exactly that size; one byte more is not.
TEST_F(LongNotes, ANoteMayReachTheLimitButNotPassIt) {
    const std::string ulid = started("Long", "");
    auto m = editor(ulid);
    const QString full = QStringLiteral("Long\n") + QString::fromStdString(bodyShortOfTheLargestNote("Long", 0));
    m->setText(full);
    EXPECT_EQ(m->text(), full);
    EXPECT_FALSE(notices.visible());
    stored(*m);
    EXPECT_EQ(storedNoteBytes(row(ulid)), kLargestNote);

    QSignalSpy putBack(m.get(), &notes::NoteEditorModel::textChanged);
    m->setText(full + "a");
    EXPECT_EQ(m->text(), full);
    EXPECT_EQ(putBack.count(), 1);  // the field is given the text back
    EXPECT_TRUE(notices.error());
    EXPECT_EQ(notices.text(), notes::NoteEditorModel::tooLongMessage());
    EXPECT_FALSE(m->autosavePending());
    EXPECT_EQ(storedNoteBytes(row(ulid)), kLargestNote);
}

// Each change is tried on a note 12 bytes short of the limit: what counts is the JSON text,
// so quotes, tabs and letters outside ASCII count as they are written, and a checklist
// brings its block with its first kept item. A refused change leaves the text and the
// items as they were, and what is stored is the note before it.
TEST_F(LongNotes, GrowthPastTheLimitIsRefusedAsItIsCountedInJson) {
    const std::string body = bodyShortOfTheLargestNote("Long", 12);
    const std::string ulid = started("Long", body);
    auto m = editor(ulid);
    const QString base = QStringLiteral("Long\n") + QString::fromStdString(body);
    ASSERT_EQ(m->text(), base);
    m->addChecklist();  // one blank item, which is not stored

    struct Case {
        const char* what;
        std::function<void()> change;
        bool taken;
    };
    int itemsKept = 0;
    QObject::connect(m.get(), &notes::NoteEditorModel::itemTextKept, [&](int list, int item) {
        EXPECT_EQ(list, 0);
        EXPECT_EQ(item, 0);
        ++itemsKept;
    });
    const std::vector<Case> cases = {
        {"12 letters", [&] { m->setText(base + QString(12, 'b')); }, true},
        {"13 letters", [&] { m->setText(base + QString(13, 'b')); }, false},
        {"6 quotes, 12 bytes", [&] { m->setText(base + QString(6, '"')); }, true},
        {"7 quotes, 14 bytes", [&] { m->setText(base + QString(7, '"')); }, false},
        {"7 tabs, 14 bytes", [&] { m->setText(base + QString(7, '\t')); }, false},
        {"6 e-acutes, 12 bytes", [&] { m->setText(base + QString(6, QChar(0xE9))); }, true},
        {"7 e-acutes, 14 bytes", [&] { m->setText(base + QString(7, QChar(0xE9))); }, false},
        {"a title 13 bytes longer", [&] { m->setText(QStringLiteral("Long, and longer!") + base.mid(4)); }, false},
        {"a title 12 bytes longer", [&] { m->setText(QStringLiteral("Long, and longer") + base.mid(4)); }, true},
        {"an item's first letter", [&] { m->setItemText(0, 0, QStringLiteral("b")); }, false},
    };
    for (const Case& c : cases) {
        m->setText(base);  // back to the start: shrinking is always taken
        notices.hide();
        c.change();
        if (c.taken) {
            EXPECT_NE(m->text(), base) << c.what;
            EXPECT_FALSE(notices.visible()) << c.what;
        } else {
            EXPECT_EQ(m->text(), base) << c.what;
            EXPECT_EQ(m->items()->lists().at(0).at(0).text, QString()) << c.what;
            EXPECT_EQ(notices.text(), notes::NoteEditorModel::tooLongMessage()) << c.what;
        }
    }
    EXPECT_EQ(itemsKept, 1);
    stored(*m);
    EXPECT_EQ(row(ulid).parsedBody().text, body);
    EXPECT_LE(storedNoteBytes(row(ulid)), kLargestNote);
}

// A note pulled from another device may already be past the limit: it can be edited down
// or changed at the same size, not made longer.
TEST_F(LongNotes, ANoteAlreadyPastTheLimitMayShrinkOrKeepItsSize) {
    const std::string body = bodyShortOfTheLargestNote("From the phone", 0) + std::string(1000, 'a');
    const std::string ulid = started("From the phone", body);
    auto m = editor(ulid);
    const QString title = QStringLiteral("From the phone\n");

    const QString shorter = title + QString::fromStdString(body.substr(10));
    m->setText(shorter);
    EXPECT_EQ(m->text(), shorter);
    const QString sameSize = title + QStringLiteral("bbbbbbbbbb") + QString::fromStdString(body.substr(20));
    m->setText(sameSize);
    EXPECT_EQ(m->text(), sameSize);
    EXPECT_FALSE(notices.visible());
    m->setText(sameSize + "c");
    EXPECT_EQ(m->text(), sameSize);
    EXPECT_EQ(notices.text(), notes::NoteEditorModel::tooLongMessage());
    stored(*m);
    EXPECT_EQ(row(ulid).parsedBody().text, sameSize.mid(title.size()).toStdString());
}

// The paste keys with a clipboard past the limit: the text area never changes (no layout of
// the long text), the note is told and stored as it was; the same keys with a short
// clipboard paste as usual. In a checklist item too.
TEST_F(LongNotes, APastePastTheLimitNeverReachesTheText) {
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Groceries", "milk");
    openAtTheEnd(ulid, QStringLiteral("Groceries\nmilk"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString tooLong(static_cast<qsizetype>(kLargestNote) + 1000, 'x');

    struct Keys {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Keys& keys : {Keys{"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
                             Keys{"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier}}) {
        paneModel()->notices()->hide();
        clipboard->setText(tooLong);
        QSignalSpy changes(textArea(), SIGNAL(textChanged()));
        QTest::keyClick(qml.window(), keys.key, keys.modifiers);
        EXPECT_EQ(changes.count(), 0) << keys.name;
        EXPECT_EQ(text("note-title"), "Groceries\nmilk") << keys.name;
        ASSERT_TRUE(waitUntil([&] { return text("notice-text") == notes::NoteEditorModel::tooLongMessage(); })) << keys.name;

        clipboard->setText(QStringLiteral(" and eggs"));
        QTest::keyClick(qml.window(), keys.key, keys.modifiers);
        EXPECT_EQ(text("note-title"), "Groceries\nmilk and eggs") << keys.name;
        QTest::keyClick(qml.window(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(text("note-title"), "Groceries\nmilk") << keys.name;
    }
    ASSERT_TRUE(waitUntil([&] { return row(ulid).parsedBody().text == "milk"; }));

    // A checklist item.
    click("add-checklist");
    ASSERT_TRUE(waitUntil([&] { return shownItem("check-item-0") && shownItem("check-item-0")->hasActiveFocus(); }));
    paneModel()->notices()->hide();
    clipboard->setText(tooLong);
    QTest::keyClick(qml.window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text("check-item-0"), "");
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == notes::NoteEditorModel::tooLongMessage(); }));
    clipboard->setText(QStringLiteral("eggs"));
    QTest::keyClick(qml.window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text("check-item-0"), "eggs");
    ASSERT_TRUE(waitUntil([&] {
        const auto body = row(ulid).parsedBody();
        return body.checklists.size() == 1 && body.checklists[0][0].text == "eggs";
    }));
    EXPECT_EQ(row(ulid).parsedBody().text, "milk");
}

// A key typed into a note at the limit, on the page: refused and told, the text and the
// caret as they were; a key that shortens the note is taken and stored.
TEST_F(LongNotes, AKeyTypedIntoAFullNoteIsRefused) {
    load(1000, 800);
    signedIn();
    const std::string body = bodyShortOfTheLargestNote("Full", 0);
    const std::string ulid = addNote("Full", body);
    ASSERT_EQ(storedNoteBytes(row(ulid)), kLargestNote);
    const QString full = QStringLiteral("Full\n") + QString::fromStdString(body);
    openAtTheEnd(ulid, full);

    QTest::keyClick(qml.window(), Qt::Key_X);
    EXPECT_TRUE(text("note-title") == full);
    EXPECT_EQ(textArea()->property("cursorPosition").toInt(), full.size());
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == notes::NoteEditorModel::tooLongMessage(); }));

    QTest::keyClick(qml.window(), Qt::Key_Backspace);
    EXPECT_TRUE(text("note-title") == full.chopped(1));
    ASSERT_TRUE(waitUntil([&] { return row(ulid).parsedBody().text.size() == body.size() - 1; }));
}

// The text area draws a paragraph whole: one past its longest is refused however it would
// come, typed, joined with the next line, in an item or at the paste (where the text never
// changes), and what is stored is the note before it.
TEST_F(LongNotes, AParagraphMayReachItsLimitButNotPassIt) {
    constexpr qsizetype kLimit = notes::NoteEditorModel::kMaxParagraphChars;
    const std::string ulid = started("Log", std::string(kLimit - 10, 'a') + "\n0123456789");
    auto m = editor(ulid);
    const QString base = m->text();
    m->addChecklist();
    QClipboard* clipboard = QGuiApplication::clipboard();

    struct Case {
        const char* what;
        std::function<bool()> change;  // whether the change was let through
        bool taken;
    };
    const auto set = [&](const QString& text) {
        m->setText(text);
        return m->text() == text;
    };
    const auto setItem = [&](qsizetype size) {
        m->setItemText(0, 0, QString(size, 'b'));
        return m->items()->lists().at(0).at(0).text.size() == size;
    };
    const auto paste = [&](const QString& text, bool oneLine) {
        clipboard->setText(text);
        return m->pasteFits(QString(), oneLine);
    };
    const QString lineOfLimit(kLimit, 'x');
    const std::vector<Case> cases = {
        {"a line typed to the limit", [&] { return set(base + "\n" + lineOfLimit); }, true},
        {"one letter more", [&] { return set(base + "\n" + lineOfLimit + "x"); }, false},
        {"two lines joined to the limit", [&] { return set(QString(base).remove(base.lastIndexOf('\n'), 1)); }, true},
        {"two lines joined past it", [&] { return set(QString(base).remove(base.lastIndexOf('\n'), 1) + "x"); }, false},
        {"an item at the limit", [&] { return setItem(kLimit); }, true},
        {"an item past it", [&] { return setItem(kLimit + 1); }, false},
        {"a paste of lines at the limit", [&] { return paste(lineOfLimit + "\n" + lineOfLimit, false); }, true},
        {"a paste with a line past it", [&] { return paste("x\n" + lineOfLimit + "x", false); }, false},
        {"the same lines into an item", [&] { return paste(lineOfLimit + "\n" + lineOfLimit, true); }, false},
    };
    for (const Case& c : cases) {
        m->setText(base);
        m->setItemText(0, 0, QString());
        notices.hide();
        EXPECT_EQ(c.change(), c.taken) << c.what;
        if (c.taken) {
            EXPECT_FALSE(notices.visible()) << c.what;
        } else {
            EXPECT_EQ(m->text(), base) << c.what;
            EXPECT_EQ(notices.text(), notes::NoteEditorModel::paragraphTooLongMessage()) << c.what;
        }
    }
    m->setText(base);
    stored(*m);
    EXPECT_EQ(row(ulid).parsedBody().text, base.mid(4).toStdString());
}

// The paste keys on the page with a line past the longest paragraph: the text never
// changes and the note says why.
TEST_F(LongNotes, APasteOfALineTooLongNeverReachesTheText) {
    load(1000, 800);
    signedIn();
    const std::string ulid = addNote("Groceries", "milk");
    openAtTheEnd(ulid, QStringLiteral("Groceries\nmilk"));
    QGuiApplication::clipboard()->setText(QString(notes::NoteEditorModel::kMaxParagraphChars + 1, 'x'));
    QSignalSpy changes(textArea(), SIGNAL(textChanged()));
    QTest::keyClick(qml.window(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(text("note-title"), "Groceries\nmilk");
    ASSERT_TRUE(waitUntil([&] { return text("notice-text") == notes::NoteEditorModel::paragraphTooLongMessage(); }));
}

// A note written on another device with a paragraph past the longest opens view only, that
// paragraph shown in parts no longer than the longest, and the caption says why; nothing of
// it is saved from here.
TEST_F(LongNotes, ANoteWithAParagraphPastTheLimitOpensViewOnlyInParts) {
    constexpr qsizetype kLimit = notes::NoteEditorModel::kMaxParagraphChars;
    std::string log;
    while (log.size() < 2 * kLimit + 500) log += "word ";
    const std::string body = "before\n" + log + "\nafter";
    const std::string ulid = started("Log", body);
    notes::NoteEditorModel::Options o;
    o.ulid = ulid;
    o.inPane = true;
    auto m = std::make_unique<notes::NoteEditorModel>(scope(), nullptr, notices, std::move(o));
    QSignalSpy captionChanges(m.get(), &notes::NoteEditorModel::rowChanged);
    ASSERT_TRUE(waitUntil([&] { return m->loaded(); }));
    EXPECT_FALSE(m->canEdit());
    // The page reads the caption again when it is told.
    EXPECT_GE(captionChanges.count(), 1);
    EXPECT_TRUE(m->caption().endsWith(notes::NoteEditorModel::paragraphTooLongCaption())) << m->caption().toStdString();
    const QString shown = m->text();
    const QString real = QString::fromStdString("Log\n" + body);
    EXPECT_EQ(shown.size(), real.size() + 2);  // three parts
    EXPECT_EQ(QString(shown).remove('\n'), QString(real).remove('\n'));
    for (const QString& line : shown.split('\n')) EXPECT_LE(line.size(), kLimit);
    EXPECT_TRUE(shown.startsWith("Log\nbefore\nword word"));
    EXPECT_TRUE(shown.endsWith("word \nafter"));

    m->setText(shown + "x");
    m.reset();
    EXPECT_EQ(row(ulid).parsedBody().text, body);
}

// A long text builds the glyphs of the paragraphs in view only, whether the note opened
// with it or it was pasted: the text area's drawn rectangle (what its text edit builds
// nodes for) stays within the scrolling view and follows it. Pasted, it was the whole
// text, and a pasted megabyte took gigabytes of vertex buffers.
TEST_F(LongNotes, ALongTextDrawsOnlyWhatIsInView) {
    load(1000, 800);
    signedIn();
    std::string lines;
    for (int line = 0; line < 3000; ++line) lines += "\nLine " + std::to_string(line) + " of a long note";
    const std::string opened = addNote("Opened", lines.substr(1));
    const std::string pasted = addNote("Pasted");
    const auto drawsWhatIsInView = [&](const char* how) {
        QQuickItem* area = textArea();
        QQuickItem* view = area->parentItem();
        while (view && !view->inherits("QQuickFlickable")) view = view->parentItem();
        ASSERT_TRUE(view) << how;
        ASSERT_TRUE(waitUntil([&] { return area->height() > 20 * view->height(); })) << how;
        EXPECT_LE(area->clipRect().height(), view->height()) << how;
        view->setProperty("contentY", area->height() / 2);
        const QRectF drawn = area->clipRect();
        EXPECT_LE(drawn.height(), view->height()) << how;
        EXPECT_GT(drawn.top(), area->height() / 2 - view->height()) << how;
        EXPECT_LT(drawn.top(), area->height() / 2) << how;
    };

    click(QString::fromStdString("note-card-" + opened));
    ASSERT_TRUE(waitUntil([&] { return textArea() && textArea()->property("length").toInt() > 60000; }));
    drawsWhatIsInView("opened");

    openAtTheEnd(pasted, QStringLiteral("Pasted"));
    QGuiApplication::clipboard()->setText(QString::fromStdString(lines));
    QTest::keyClick(qml.window(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_GT(textArea()->property("length").toInt(), 60000);
    drawsWhatIsInView("pasted");
}

}  // namespace
}  // namespace notestest
