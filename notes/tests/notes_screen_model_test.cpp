// The Notes tab's model over a real database: sections, the four empty states, the More
// section, archive with Undo, search, new notes in the pane, and read-only rows.

#include <gtest/gtest.h>

#include "notes/features/notes_screen_model.h"
#include "screens_support.h"

namespace notestest {
namespace {

using notes::NotesScreenModel;

// The tests share one model over the fixture's database. Rows are usually added before open() so
// that its first load has them. A write made later shows up only after settle(), and shown() then
// reads the rows back as plain strings to compare.
struct NotesScreenTest : ScreensFixture {
    std::unique_ptr<NotesScreenModel> model;

    NotesScreenModel& open() {
        model = std::make_unique<NotesScreenModel>(*scope, &router, notices);
        settle();
        return *model;
    }
    // The list has caught up with every write made so far.
    void settle() {
        // loading() may already be false while a write is still on its way, so the database is
        // passed through before asking it.
        roundTrip(*db);
        ASSERT_TRUE(testkit::waitUntil([&] { return !model->loading(); }));
        roundTrip(*db);
        testkit::drainEvents();
    }
    // Section headers and titles, in order ("# Pinned" for a header).
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (int i = 0; i < model->rowCount(); ++i) {
            const auto idx = model->index(i);
            // Headers and notes share one row index, and a non-empty section marks a header: two
            // notes under two headers make four rows.
            const QString section = model->data(idx, NotesScreenModel::SectionRole).toString();
            out.push_back(section.isEmpty() ? model->data(idx, NotesScreenModel::TitleRole).toString().toStdString()
                                            : "# " + section.toStdString());
        }
        return out;
    }
};

TEST_F(NotesScreenTest, SectionsInBothViews) {
    addNote("plain");
    auto& m = open();
    EXPECT_EQ(shown(), (std::vector<std::string>{"plain"}));  // untitled section without pins
    EXPECT_TRUE(m.showMore());

    // The third argument pins and the fourth archives. One pinned note is enough to give the
    // unpinned rest its "Notes" header, while "old" must stay out of this view.
    addNote("pinned", "", true);
    addNote("old", "", false, true);
    settle();
    EXPECT_EQ(shown(), (std::vector<std::string>{"# Pinned", "pinned", "# Notes", "plain"}));

    m.showArchive();
    settle();
    EXPECT_EQ(m.title(), "Archive");
    EXPECT_EQ(m.searchHint(), "Search archive");
    EXPECT_EQ(shown(), (std::vector<std::string>{"# Notes", "old"}));  // titled in the archive
    EXPECT_FALSE(m.showMore());
}

TEST_F(NotesScreenTest, EmptyStates) {
    auto& m = open();
    struct Case {
        bool archive;
        const char* query;
        const char* icon;
        const char* title;
        const char* message;
        bool more;
    };
    // With a query, both views give the same title and message and differ only in the icon. The
    // More section shows in just one case, Notes without a query.
    const Case cases[] = {
        {false, "", "edit", "Capture your first note",
         "Click the pencil to start. The first line becomes the title, and everything saves as you type.", true},
        {true, "", "archive", "Nothing archived",
         "Drag a note to the left to archive it. Archived notes stay searchable.", false},
        {false, "kiwi", "edit", "No matches", "Nothing in your notes matches \"kiwi\".", false},
        {true, "kiwi", "archive", "No matches", "Nothing in your notes matches \"kiwi\".", false},
    };
    for (const auto& c : cases) {
        // One model runs through all the cases, and switching views clears the query, so the view
        // is chosen first and the query set after it.
        c.archive ? m.showArchive() : m.showNotes();
        m.setQuery(c.query);
        settle();
        EXPECT_TRUE(m.empty()) << c.title;
        EXPECT_EQ(m.emptyIcon(), c.icon);
        EXPECT_EQ(m.emptyTitle(), c.title);
        EXPECT_EQ(m.emptyMessage(), c.message);
        EXPECT_EQ(m.showMore(), c.more) << c.title;
    }
}

TEST_F(NotesScreenTest, SearchAndSwitchingViewsClearsTheQuery) {
    addNote("Groceries", "milk");
    addNote("Trip");
    auto& m = open();
    // The word is only in the body and in lower case, so a hit proves that search reads bodies and
    // ignores case.
    m.setQuery("MILK");
    settle();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Groceries"}));
    m.setQuery("nothing like it");
    settle();
    EXPECT_EQ(m.emptyTitle(), "No matches");
    m.showArchive();
    // Read without settle(): the query is cleared within the call, not when the list reloads.
    EXPECT_EQ(m.query(), "");
    m.showNotes();
    settle();
    EXPECT_EQ(shown().size(), 2u);
}

TEST_F(NotesScreenTest, ArchiveHidesAtOnceAndUndoBringsItBack) {
    const std::string ulid = addNote("Groceries");
    auto& m = open();
    // The coroutine runs up to its first wait as soon as it is called, so the checks before
    // runTask() see the note hidden while the write is unfinished.
    auto task = m.archiveNow(ulid);
    // Hidden before the database answers: the empty state shows at once.
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.emptyTitle(), "Capture your first note");
    runTask(std::move(task));
    EXPECT_TRUE(notices.visible());
    EXPECT_EQ(notices.text(), "Note archived");
    EXPECT_EQ(notices.actionLabel(), "Undo");
    settle();
    EXPECT_TRUE(m.hidden().empty());  // the data dropped it
    EXPECT_TRUE(runTask(repo().find(ulid))->archived);

    notices.triggerAction();
    // Undo hands back no task to wait for, so the list is polled until the note is in it again.
    ASSERT_TRUE(testkit::waitUntil([&] { return shown() == std::vector<std::string>{"Groceries"}; }));
    EXPECT_FALSE(runTask(repo().find(ulid))->archived);

    // From the archive the other way round, and Undo archives again.
    runTask(repo().setArchived(ulid, true));
    m.showArchive();
    settle();
    // The same call moves a note out of the archive when that is the view shown, with its own
    // notice text.
    runTask(m.archiveNow(ulid));
    EXPECT_EQ(notices.text(), "Note moved back to Notes");
    notices.triggerAction();
    ASSERT_TRUE(testkit::waitUntil([&] { return runTask(repo().find(ulid))->archived; }));
}

TEST_F(NotesScreenTest, ReadOnlyNotesHaveNoSwipes) {
    const std::string mine = addNote("mine");
    const std::string theirs = addNote("theirs");
    // Written straight into the table before open(), so the first load already sees the note as
    // Ben's and read-only.
    exec(*db, "UPDATE notes SET permission = 'read', owner_name = 'Ben' WHERE ulid = ?1", {theirs});
    auto& m = open();
    EXPECT_TRUE(m.canSwipe(QString::fromStdString(mine)));
    EXPECT_FALSE(m.canSwipe(QString::fromStdString(theirs)));
    // archiveNow() must refuse by itself, without a canSwipe() check before it. A read-only note
    // and an unknown ulid both end with no write and no notice.
    runTask(m.archiveNow(theirs));
    runTask(m.archiveNow("unknown"));
    settle();
    EXPECT_FALSE(runTask(repo().find(theirs))->archived);
    EXPECT_FALSE(notices.visible());
}

TEST_F(NotesScreenTest, TileTexts) {
    // The time is passed in, so the age doesn't depend on the real clock: a row updated at 11:55
    // and read at 12:00 gives "5 min ago".
    const auto now = utcAt(2025, 3, 14, 12);
    notes::NoteRow row;
    row.ulid = "N";
    row.title = "  Shopping  ";
    row.body = R"([{"type":"p","text":"eggs"},{"type":"checklist","items":[{"text":"a","done":true},{"text":"b","done":false}]}])";
    row.updatedAt = notes::DateTime::utc(now - std::chrono::minutes(5));
    row.dirty = false;
    auto t = notes::noteTileTexts(row, now);
    EXPECT_EQ(t.title, "Shopping");
    EXPECT_EQ(t.preview.left(4), "eggs");
    EXPECT_EQ(t.when, "5 min ago");
    // One of the two checklist items is done.
    EXPECT_EQ(t.checklist, "1/2 done");
    EXPECT_FALSE(t.titleMuted);

    // With neither a title nor any body text, the tile falls back to a muted "Untitled".
    row.title.reset();
    row.body = "[]";
    row.permission = "read";
    row.dirty = true;
    t = notes::noteTileTexts(row, now);
    EXPECT_EQ(t.title, "Untitled");
    EXPECT_TRUE(t.titleMuted);
    EXPECT_EQ(t.sharedLabel, "view only");
    EXPECT_TRUE(t.unsynced);
    row.permission = "write";
    EXPECT_EQ(notes::noteTileTexts(row, now).sharedLabel, "shared");
}

TEST_F(NotesScreenTest, OpeningAndNewNotesByLayout) {
    const std::string ulid = addNote("one");
    auto& m = open();
    m.open(QString::fromStdString(ulid));
    EXPECT_EQ(router.location(), "/note/" + ulid);
    // Back to the list, so that the next location check can't pass on the page left open before.
    router.pop();
    m.newNote();
    EXPECT_EQ(router.location(), "/note");
    router.pop();

    m.setWide(true);
    m.newNote();
    // The narrow newNote() above took no number, so the count starts at 0 here. Each further new
    // note in the pane gets the next one, which makes the selection change even when a new note
    // was already open.
    EXPECT_EQ(m.selection(), "new:0");
    EXPECT_EQ(m.paneUlid(), "");
    m.newNote();
    EXPECT_EQ(m.selection(), "new:1");
    EXPECT_EQ(router.location(), "/notes");  // the pane, not a page
    m.open(QString::fromStdString(ulid));
    EXPECT_EQ(m.paneUlid(), QString::fromStdString(ulid));
    // Row 0 is the note itself: without pins there is no header above it.
    EXPECT_TRUE(m.data(m.index(0), NotesScreenModel::SelectedRole).toBool());
    m.closePane();
    EXPECT_EQ(m.selection(), "");

    // A screen made again (the pane came back) still opens a fresh editor.
    m.newNote();
    // Closing the pane doesn't start the count again.
    EXPECT_EQ(m.selection(), "new:2");
    // The count outlives the model, so the new one goes on at 3 and can't repeat a selection used
    // before. The reference m dies with the old model here, so the lines below go through the
    // pointer.
    model = std::make_unique<NotesScreenModel>(*scope, &router, notices);
    model->setWide(true);
    model->newNote();
    EXPECT_EQ(model->selection(), "new:3");
}

}  // namespace
}  // namespace notestest
