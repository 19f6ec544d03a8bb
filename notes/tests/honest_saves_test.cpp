// What the notes app says about a save is true when the disk or the server refuses it: an
// edit the disk refused reads as not saved until one is, and is kept when its editor goes;
// a note the server refuses to take is not sent again at every pass, and stays named.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "notes/data/sync/sync_notifier.h"
#include "notes/domain/note_body.h"
#include "notes/features/note_editor_model.h"
#include "platform/sql/statements.h"
#include "screens_support.h"
#include "testkit/full_folder.h"

namespace notestest {
namespace {

using notes::NoteEditorModel;
using testkit::FakeNotesServer;

struct HonestSaves : ScreensFixture {
    testkit::FullFolder folder{dir.path()};
    std::string file = dir.file("notes.sqlite");
    std::chrono::seconds ahead{0};

    HonestSaves() {
        // The screens' scope, over a file in the limited folder.
        scope.reset();
        db = std::make_shared<notes::AppDatabase>(file);
        scope = std::make_unique<notes::Scope>(embeddedScopeInputs(*this, prefs, net));
        runTask(scope->auth().restore());
        clock = [this] { return notes::currentTime() + ahead; };
    }

    std::unique_ptr<NoteEditorModel> editor(std::optional<std::string> ulid) {
        NoteEditorModel::Options o;
        o.ulid = std::move(ulid);
        o.inPane = true;
        o.autosaveDelay = std::chrono::milliseconds(5);
        o.keptRetryDelay = std::chrono::milliseconds(5);
        auto m = std::make_unique<NoteEditorModel>(*scope, &router, notices, std::move(o));
        EXPECT_TRUE(testkit::waitUntil([&] { return m->loaded(); }));
        return m;
    }

    std::vector<std::string> storedNoteTexts() const {
        SQLite::Database look(file, SQLite::OPEN_READONLY);
        look.setBusyTimeout(5000);  // a kept note may be tried again meanwhile
        std::vector<std::string> texts;
        for (const auto& row : platform::sql::query(look, notes::tables::notes,
                                                    "SELECT * FROM notes WHERE deleted_at IS NULL ORDER BY ulid"))
            texts.push_back(notes::joinNoteText(row.title, row.parsedBody().text));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    bool stores(const std::string& text) const {
        const auto texts = storedNoteTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::size_t posts() { return requestsTo("POST", "/notes").size(); }
    // Whether the last pull of the notes asked for everything.
    bool lastPullWasWhole() {
        const auto gets = requestsTo("GET", "/notes");
        return !gets.empty() && !gets.back().param("updated_since");
    }
};

// With the disk full, an edit reads as not saved until a save goes through; when the editor
// goes (another note opened in the pane), what was typed is kept: opened again, the note
// shows it, still not saved, and once space is freed it is stored without another keystroke.
TEST_F(HonestSaves, AnEditTheDiskRefusedReadsAsNotSavedAndIsKeptWhenItsEditorGoes) {
    const std::string ulid = addNote("Plan", "first part");
    const std::string typed = "Plan\nfirst part\ntyped while full";
    auto m = editor(ulid);
    EXPECT_FALSE(m->unsaved());

    folder.fill();
    m->setText(QString::fromStdString(typed));
    ASSERT_TRUE(testkit::waitUntil([&] { return notices.visible() && notices.error(); }));
    EXPECT_TRUE(m->unsaved());
    EXPECT_TRUE(m->caption().contains(NoteEditorModel::unsavedCaption())) << m->caption().toStdString();

    notices.hide();
    m.reset();  // another note opened in the pane
    ASSERT_TRUE(testkit::waitUntil([&] { return notices.visible() && notices.error(); }));
    m = editor(ulid);
    EXPECT_EQ(m->text().toStdString(), typed);
    EXPECT_TRUE(m->unsaved());
    EXPECT_TRUE(m->caption().contains(NoteEditorModel::unsavedCaption()));
    m.reset();
    EXPECT_FALSE(stores(typed));

    folder.free();
    ASSERT_TRUE(testkit::waitUntil([&] { return stores(typed) && scope->keptNotes().empty(); }));
    m = editor(ulid);
    EXPECT_EQ(m->text().toStdString(), typed);
    EXPECT_FALSE(m->unsaved());
    EXPECT_FALSE(m->caption().contains(NoteEditorModel::unsavedCaption()));
}

// In the editor, the first save that goes through ends the "not saved"; an edit of a new
// note that finds no room when its editor goes is counted among the edits a sign-out must
// store, and is stored once space is freed.
TEST_F(HonestSaves, ANewNoteTheDiskRefusedIsStoredOnceThereIsRoomAndOnlyThenReadsAsSaved) {
    folder.fill();
    {
        auto m = editor(std::nullopt);
        m->setText(QStringLiteral("Fresh\ntyped while full"));
        ASSERT_TRUE(testkit::waitUntil([&] { return m->unsaved(); }));
        folder.free();
        ASSERT_TRUE(testkit::waitUntil([&] { return !m->unsaved(); }));
        EXPECT_TRUE(stores("Fresh\ntyped while full"));
        folder.fill();
        m->setText(QStringLiteral("Fresh\ntyped while full\nand more"));
        ASSERT_TRUE(testkit::waitUntil([&] { return m->unsaved(); }));
        notices.hide();
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return notices.visible() && notices.error(); }));  // the closing save
    EXPECT_EQ(scope->keptNotes().size(), 1u);
    EXPECT_FALSE(stores("Fresh\ntyped while full\nand more"));
    // A sign-out stores it first, or hears that it could not.
    EXPECT_ANY_THROW(runTask(scope->pendingEdits().storeAll()));
    folder.free();
    ASSERT_TRUE(testkit::waitUntil([&] { return stores("Fresh\ntyped while full\nand more"); }));
}

// A note that never reached the server and that the server refuses for lack of rights is
// not sent again, nor everything pulled again, at every pass: it waits longer after each
// refusal, while every pass still names it and says why. Accepted later, it goes.
TEST_F(HonestSaves, ANoteTheServerRefusesIsHeldBackAndStillNamed) {
    const std::string ulid = addNote("Only here", "typed here");
    server.script("POST", "/notes", FakeNotesServer::refusal(403, "Not allowed."));
    const std::vector<std::string> line{"note \"Only here\": Not allowed."};

    EXPECT_EQ(syncOnce().rejected, line);
    EXPECT_EQ(posts(), 1u);
    EXPECT_TRUE(lastPullWasWhole());

    // The next passes, the app's own included, send nothing for it and pull from the cursor.
    EXPECT_EQ(syncOnce().rejected, line);
    EXPECT_EQ(posts(), 1u);
    EXPECT_FALSE(lastPullWasWhole());
    ASSERT_TRUE(runTask(scope->sync().syncNow()));
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(scope->sync().state().rejected, line);
    EXPECT_EQ(scope->sync().state().message, std::optional<std::string>("1 change(s) need attention"));
    EXPECT_EQ(scope->sync().state().pending, 1);

    // Later it is tried again, and after a second refusal held back longer.
    ahead = std::chrono::hours(1);
    EXPECT_EQ(syncOnce().rejected, line);
    EXPECT_EQ(posts(), 2u);
    ahead += std::chrono::minutes(20);
    EXPECT_EQ(syncOnce().rejected, line);
    EXPECT_EQ(posts(), 2u);

    server.clearScripts();
    ahead = std::chrono::hours(48);
    EXPECT_TRUE(syncOnce().rejected.empty());
    EXPECT_EQ(posts(), 3u);
    const auto row = runTask(db->noteByUlid(ulid));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->dirty);
    EXPECT_TRUE(syncOnce().rejected.empty());
}

}  // namespace
}  // namespace notestest
