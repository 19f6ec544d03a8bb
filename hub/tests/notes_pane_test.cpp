// The Notes and Tasks sections of the workspace window with the notes app running: the real
// root view over a real hub signed in against the fake account servers. Any QML warning
// fails a test.
#include <optional>
#include <string>
#include <vector>

#include <signal.h>

#include <QtCore/QPointer>
#include <gtest/gtest.h>

#include "hub/app_start.h"
#include "hub/src/hub/qml/ending.h"
#include "hub/tests/real_program.h"
#include "platform/ending/end_requests.h"
#include "testkit/temp_dir.h"

#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/notes_pane_fixture.h"
#include "hub/tests/workspace_fixture.h"
#include "notes/data/note_repository.h"
#include "notes/embed/notes_embed_controller.h"
#include "notes/features/router.h"
#include "notes/scope.h"

namespace {

TEST_F(NotesSection, ShowsTheNotesAppInAPaneOfTheSectionsSize) {
    openNotes();
    EXPECT_FALSE(shown("notes.new")) << "the workspace's own notes page is not shown beside the app";
    const QRectF pane = rectIn("notes-pane", "frame.content");
    EXPECT_EQ(pane.topLeft(), QPointF(0, 0));
    EXPECT_EQ(pane.width(), item("frame.content")->width());
    EXPECT_EQ(pane.height(), item("frame.content")->height());
    EXPECT_LT(pane.height(), window()->height()) << "sized to the section, not the window";
    // The section is wider than 840: the rail, not the bottom bar.
    EXPECT_TRUE(shown("home-rail"));
    EXPECT_FALSE(shown("home-bar"));

    const std::string ulid = addNote("Groceries", "milk");
    EXPECT_TRUE(testkit::waitUntil([&] { return shown(QString::fromStdString("note-card-" + ulid)); }));
}

TEST_F(NotesSection, NotesAndTasksShareOnePaneAndLeavingKeepsTheController) {
    openNotes();
    QPointer<QQuickItem> pane = find("notes-pane");
    auto* controller = hub->notesEmbed();
    notes::Router* router = controller->findChild<notes::Router*>(QStringLiteral("notes-router"));
    ASSERT_NE(router, nullptr);

    // Tasks shows the same pane on its Tasks tab; Notes brings the list back.
    shell()->go(QStringLiteral("tasks"));
    ASSERT_TRUE(testkit::waitUntil([&] { return router->currentBranch() == 1; }));
    EXPECT_EQ(find("notes-pane"), pane.data());
    shell()->go(QStringLiteral("notes"));
    ASSERT_TRUE(testkit::waitUntil([&] { return router->currentBranch() == 0 && shown("notes-list"); }));
    EXPECT_EQ(find("notes-pane"), pane.data());

    // Leaving the section ends the pane, not the app; coming back shows the same app.
    ctrl(Qt::Key_0);
    ASSERT_EQ(shell()->sectionName(), "home");
    ASSERT_TRUE(testkit::waitUntil([&] { return pane.isNull(); }));
    EXPECT_EQ(hub->notesEmbed(), controller);
    ctrl(Qt::Key_1);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes-list"); }));
    EXPECT_EQ(find("notes-pane")->property("controller").value<QObject*>(), controller);
}

TEST_F(NotesSection, ANewSignInGivesThePaneANewController) {
    openNotes();
    QPointer<QQuickItem> first = find("notes-pane");
    testkit::runTask(hub->signOut());
    ASSERT_TRUE(shown("signin.page"));
    EXPECT_TRUE(first.isNull());
    signInThroughPage();
    ctrl(Qt::Key_1);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes-list"); }));
    EXPECT_EQ(find("notes-pane")->property("controller").value<QObject*>(), hub->notesEmbed());
}

// Typed into the open note and signed out at once: the edit the editor still holds is stored
// before the unsynced changes are counted, so the warning counts it and sign-out without
// the user's word keeps it; signing out anyway wipes it only after it landed, and nothing is
// written to the closed app or after the wipe.
TEST_F(NotesSection, AnEditTypedJustBeforeSignOutIsCountedAndGoesOnlyWithTheWipe) {
    openNotes();
    const auto titles = [&] { return liveNoteTitles(); };
    typeNewNote("Groceries");
    ASSERT_TRUE(titles().empty()) << "still only in the editor";

    // What the sign-out question counts, and sign-out without the user's word.
    EXPECT_EQ(testkit::runTask(hub->syncBeforeSignOut()), 1);
    EXPECT_EQ(titles(), std::vector<std::string>{"Groceries"});
    EXPECT_EQ(testkit::runTask(hub->signOut()), 1);
    EXPECT_TRUE(hub->signedIn());

    type(" list");
    EXPECT_EQ(testkit::runTask(hub->signOut(true)), 1);
    EXPECT_FALSE(hub->signedIn());
    ASSERT_TRUE(testkit::waitUntil([&] { return find("notes-pane") == nullptr && shown("signin.page"); }));
    testkit::settle(hub->data().notesDb().executor());
    EXPECT_TRUE(titles().empty());
    EXPECT_EQ(testkit::runTask(hub->unsyncedCount()), 0);
}

using HonestSaves = NotesSection;

// A log-out sends SIGTERM: the note still only in its editor is stored before the program
// is told to end.
TEST_F(HonestSaves, TheTermSignalStoresTheOpenNotesTypingBeforeTheEnd) {
    openNotes();
    typeNewNote("Groceries");
    ASSERT_TRUE(liveNoteTitles().empty()) << "still only in the editor";

    platform::ending::EndRequests requests;
    int ends = 0;
    hub::app::endOnRequests(&requests, &hub, [&] { ++ends; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(testkit::waitUntil([&] { return ends > 0; }));
    EXPECT_EQ(liveNoteTitles(), std::vector<std::string>{"Groceries"});
    EXPECT_EQ(ends, 1);
    // A later request ends at once.
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_TRUE(testkit::waitUntil([&] { return ends == 2; }));
}

// The real program at a log-out (SIGTERM) or a Ctrl+C (SIGINT): it ends as closing its
// window does, with exit code 0, its databases closed.
TEST_F(HonestSaves, TheRealProgramEndsWithZeroOnTermAndInterrupt) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        testkit::TempDir dir;
        const QString data = dir.qpath() + QStringLiteral("/data");
        RealProgram program(dir.qpath(), data);
        ASSERT_TRUE(program.waitHoldingFolder()) << program.stderrText().toStdString();
        // The hub has opened its files.
        ASSERT_TRUE(testkit::waitUntil([&] { return QFile::exists(data + QStringLiteral("/notes.sqlite")); },
                                       std::chrono::seconds(60)))
            << program.stderrText().toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), signal), 0);
        ASSERT_TRUE(testkit::waitUntil([&] { return program.process().state() == QProcess::NotRunning; },
                                       std::chrono::seconds(60)));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << program.stderrText().toStdString();
        EXPECT_EQ(program.process().exitCode(), 0) << program.stderrText().toStdString();
        EXPECT_FALSE(QFile::exists(data + QStringLiteral("/notes.sqlite-journal")));
    }
}

}  // namespace
