// The note editor's model over a real database: what the autosave stores and when, the
// checklist keys, delete, attach and the caption, and the mended faults: caret moves and
// unchanged content store nothing, teardown keeps pending edits, an unknown ULID is not
// editable, a note archived before its first save is created archived, and two saves of
// one editor create one note.

#include <gtest/gtest.h>

#include "notes/features/note_editor_model.h"
#include "platform/async/detach.h"
#include "screens_support.h"

namespace notestest {
namespace {

using notes::NoteEditorModel;

struct NoteEditorTest : ScreensFixture {
    int confirms = 0;
    bool confirmAnswer = true;
    int closed = 0;
    std::vector<std::string> attached;
    std::chrono::milliseconds autosaveDelay{5};

    std::unique_ptr<NoteEditorModel> make(std::optional<std::string> ulid, bool inPane = false) {
        NoteEditorModel::Options o;
        o.ulid = std::move(ulid);
        o.inPane = inPane;
        o.onClose = [this] { ++closed; };
        o.autosaveDelay = autosaveDelay;
        o.confirm = [this](QString, QString, QString) -> QCoro::Task<bool> {
            ++confirms;
            co_return confirmAnswer;
        };
        o.attach = [this](std::string ulid) -> QCoro::Task<> {
            attached.push_back(ulid);
            co_return;
        };
        auto m = std::make_unique<NoteEditorModel>(*scope, &router, notices, std::move(o));
        EXPECT_TRUE(testkit::waitUntil([&] { return m->loaded(); }));
        return m;
    }
    // The autosave has fired and its save has finished.
    void settle(NoteEditorModel& m) {
        ASSERT_TRUE(testkit::waitUntil([&] { return !m.autosavePending() && !m.saver()->busy(); }));
        roundTrip(*db);
    }
    notes::NoteRow row(const std::string& ulid) { return *runTask(repo().find(ulid)); }
};

TEST_F(NoteEditorTest, TypedTitleAndBodyAreStoredAfterTheAutosave) {
    auto m = make(std::nullopt);
    m->setText("Groceries");
    m->setText("Groceries\n");
    m->setText("Groceries\nmilk");
    EXPECT_EQ(noteCount(), 0);  // nothing before the delay has passed
    settle(*m);
    ASSERT_FALSE(m->ulid().isEmpty());
    const auto r = row(m->ulid().toStdString());
    EXPECT_EQ(r.title, "Groceries");
    EXPECT_EQ(r.parsedBody().text, "milk");
    EXPECT_EQ(r.ownerName, "Anna");
    EXPECT_EQ(noteCount(), 1);

    // Reopened, both lines come back as one text.
    auto again = make(r.ulid);
    EXPECT_EQ(again->text(), "Groceries\nmilk");
    EXPECT_TRUE(again->canEdit());
}

TEST_F(NoteEditorTest, ANewNoteWithoutContentIsNeverStored) {
    auto m = make(std::nullopt);
    m->setText("   ");
    m->addChecklist();  // a blank item only
    settle(*m);
    runTask(m->leaveNow());
    EXPECT_EQ(noteCount(), 0);
    EXPECT_TRUE(m->ulid().isEmpty());

    auto blankTitle = make(std::nullopt);
    blankTitle->setText("\nonly the body");
    settle(*blankTitle);
    const auto r = row(blankTitle->ulid().toStdString());
    EXPECT_FALSE(r.title.has_value());
    EXPECT_EQ(r.parsedBody().text, "only the body");
}

TEST_F(NoteEditorTest, CaretMovesAndUnchangedContentStoreNothing) {
    const std::string ulid = addNote("Read me", "as it is");
    exec(*db, "UPDATE notes SET dirty = 0 WHERE ulid = ?1", {ulid});
    const auto before = row(ulid);
    auto m = make(ulid);
    m->setText(m->text());  // what a caret move reports
    EXPECT_FALSE(m->autosavePending());
    // An edit taken back before the autosave: the same content as the row.
    m->setText(m->text() + "x");
    m->setText(m->text().chopped(1));
    m->setColor("default");
    settle(*m);
    const auto after = row(ulid);
    EXPECT_EQ(after.version, before.version);
    EXPECT_FALSE(after.dirty);
    EXPECT_EQ(after.lastEditedAt, before.lastEditedAt);
    EXPECT_EQ(m->saver()->writes(), 0);

    m->setText("Read me\nchanged");
    settle(*m);
    EXPECT_EQ(row(ulid).version, before.version + 1);
}

TEST_F(NoteEditorTest, TearingDownStoresPendingEdits) {
    const std::string ulid = addNote("Draft");
    {
        auto m = make(ulid, true);
        m->setText("Draft\ntyped just now");
        ASSERT_TRUE(m->autosavePending());
    }  // replaced in the pane before the autosave
    ASSERT_TRUE(testkit::waitUntil([&] { return row(ulid).parsedBody().text == "typed just now"; }));

    // A new note torn down before its first save is created.
    {
        auto m = make(std::nullopt, true);
        m->setText("Fresh");
    }
    ASSERT_TRUE(testkit::waitUntil([&] { return noteCount() == 2; }));
}

// Closing while an earlier save runs: the closing save is queued on the database behind
// it at once, so it lands without the event loop turning again (as at quit). The read
// below is queued after the close and must already see it.
TEST_F(NoteEditorTest, ClosingDuringARunningSaveQueuesTheLastEditsBehindIt) {
    const std::string ulid = addNote("Draft");
    {
        auto m = make(ulid, true);
        m->setText("Draft\nfirst");
        platform::async::detach(m->saveNow(), "save");
        ASSERT_TRUE(m->saver()->busy());
        m->setText("Draft\nsecond");
        ASSERT_TRUE(m->autosavePending());
    }
    EXPECT_EQ(row(ulid).parsedBody().text, "second");
}

// Sign-out with edits waiting in the editors: the scope's pending edits are stored first
// (a stored note's and a new one's), and what is typed after that is never written once
// the scope is gone, neither by the timer nor when the editor goes.
TEST_F(NoteEditorTest, EditsWaitingAtSignOutAreStoredFirstAndNothingIsWrittenOnceTheScopeGoes) {
    const std::string ulid = addNote("Draft");
    autosaveDelay = std::chrono::hours(1);
    auto open = make(ulid, true);
    auto fresh = make(std::nullopt, false);
    autosaveDelay = std::chrono::milliseconds(5);
    auto timed = make(ulid, true);
    open->setText("Draft\ntyped");
    fresh->setText("Fresh");
    runTask(scope->pendingEdits().storeAll());
    const auto body = [&] { return notes::NoteBody::parse(storedText(*db, "SELECT body FROM notes WHERE ulid = ?1", ulid)).text; };
    EXPECT_EQ(body(), "typed");
    EXPECT_EQ(noteCount(), 2);
    EXPECT_FALSE(open->autosavePending());

    open->setText("Draft\ntoo late");
    fresh->setText("Fresh, too late");
    timed->setText("Draft\nalso too late");
    scope.reset();
    ASSERT_TRUE(testkit::waitUntil([&] { return !timed->autosavePending() && !timed->saver()->busy(); }));
    open.reset();
    fresh.reset();
    timed.reset();
    roundTrip(*db);
    EXPECT_EQ(body(), "typed");
    EXPECT_EQ(noteCount(), 2);
}

// The same for a new note whose first save (the create) still runs: nothing waits on the
// event loop, the last edits are queued behind the create and the read after them sees them.
TEST_F(NoteEditorTest, ClosingDuringTheFirstSaveOfANewNoteQueuesTheLastEditsBehindIt) {
    {
        auto m = make(std::nullopt, true);
        m->setText("Draft\nfirst");
        platform::async::detach(m->saveNow(), "save");
        ASSERT_TRUE(m->saver()->busy());
        m->setText("Draft\nsecond");
        ASSERT_TRUE(m->autosavePending());
    }
    const auto body = storedText(*db, "SELECT body FROM notes WHERE ?1 = ?1", "x");
    EXPECT_EQ(notes::NoteBody::parse(body).text, "second");
    EXPECT_EQ(noteCount(), 1);
}

TEST_F(NoteEditorTest, AnUnknownNoteIsNotEditable) {
    auto m = make(std::string("01HNOSUCHNOTE0000000000000"));
    EXPECT_TRUE(m->notFound());
    EXPECT_FALSE(m->canEdit());
    m->setText("typed anyway");
    m->addChecklist();
    m->moreChosen("archive");
    EXPECT_FALSE(m->autosavePending());
    runTask(m->leaveNow());
    EXPECT_EQ(noteCount(), 0);
    EXPECT_FALSE(notices.visible());
}

TEST_F(NoteEditorTest, ANoteArchivedBeforeItsFirstSaveIsCreatedArchived) {
    auto m = make(std::nullopt, true);
    m->setText("Old plans");
    m->moreChosen("archive");
    EXPECT_EQ(notices.text(), "Note archived");
    EXPECT_FALSE(notices.actionLabel().size());
    settle(*m);
    const auto r = row(m->ulid().toStdString());
    EXPECT_TRUE(r.archived);
    EXPECT_EQ(r.version, 1);  // created so, not fixed up later
}

TEST_F(NoteEditorTest, TwoSavesOfOneEditorCreateOneNote) {
    auto m = make(std::nullopt);
    m->setText("Once");
    auto first = m->saveNow();
    m->setText("Once\nand more");
    auto second = m->saveNow();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(noteCount(), 1);
    const auto r = row(m->ulid().toStdString());
    EXPECT_EQ(r.parsedBody().text, "and more");  // the later save updated the note
    EXPECT_EQ(r.version, 2);
}

// A save that fails is shown, the text stays in the editor, and it is tried again.
TEST_F(NoteEditorTest, AFailedSaveIsShownAndTriedAgain) {
    const std::string ulid = addNote("Draft", "");
    auto m = make(ulid);
    exec(*db, "CREATE TRIGGER refuse BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'disk is full'); END", {});
    m->setText("Draft\nthe part that must not be lost");
    ASSERT_TRUE(testkit::waitUntil([&] { return notices.error(); }));
    EXPECT_TRUE(notices.text().startsWith("Could not save. "));
    EXPECT_EQ(m->text(), "Draft\nthe part that must not be lost");
    exec(*db, "DROP TRIGGER refuse", {});
    ASSERT_TRUE(testkit::waitUntil([&] { return row(ulid).parsedBody().text == "the part that must not be lost"; }));
}

// The editor stores what it edits: a pin or archive made elsewhere while the note is open
// survives the next keystroke.
TEST_F(NoteEditorTest, FlagsSetElsewhereWhileOpenAreKept) {
    const std::string ulid = addNote("Plan", "");
    auto m = make(ulid);
    runTask(repo().setPinned(ulid, true));
    runTask(repo().setArchived(ulid, true));
    m->setText("Plan\nmore");
    settle(*m);
    EXPECT_TRUE(row(ulid).pinned);
    EXPECT_TRUE(row(ulid).archived);
    EXPECT_EQ(row(ulid).parsedBody().text, "more");
}

// A note removed elsewhere while open: what is typed is kept as a new note.
TEST_F(NoteEditorTest, TypingIntoANoteRemovedElsewhereKeepsTheTextAsANewNote) {
    const std::string ulid = addNote("Gone", "");
    auto m = make(ulid);
    runTask(db->purgeNote(ulid));
    m->setText("Gone\nbut this stays");
    settle(*m);
    ASSERT_FALSE(m->ulid().isEmpty());
    EXPECT_NE(m->ulid().toStdString(), ulid);
    const auto kept = row(m->ulid().toStdString());
    EXPECT_EQ(kept.title, "Gone");
    EXPECT_EQ(kept.parsedBody().text, "but this stays");
}

TEST_F(NoteEditorTest, ChecklistKeys) {
    auto m = make(std::nullopt);
    int focusedMain = 0;
    std::vector<std::pair<int, int>> focused;
    QObject::connect(m.get(), &NoteEditorModel::focusMain, [&] { ++focusedMain; });
    QObject::connect(m.get(), &NoteEditorModel::focusItem, [&](int l, int i) { focused.emplace_back(l, i); });
    m->setText("Packing");
    m->addChecklist();
    EXPECT_EQ(focused.back(), std::make_pair(0, 0));
    // Enter on the only, blank item adds a second one.
    m->addItem(0, 0);
    ASSERT_EQ(m->items()->lists().at(0).size(), 2u);
    EXPECT_EQ(focused.back(), std::make_pair(0, 1));
    m->setItemText(0, 0, "socks");
    // Enter on the trailing blank item ends the list and returns to the text.
    m->addItem(0, 1);
    EXPECT_EQ(m->items()->lists().at(0).size(), 1u);
    EXPECT_EQ(focusedMain, 1);
    // The button always appends.
    m->addItem(0, 0, false);
    EXPECT_EQ(m->items()->lists().at(0).size(), 2u);
    m->setItemDone(0, 0, true);
    settle(*m);
    auto body = row(m->ulid().toStdString()).parsedBody();
    ASSERT_EQ(body.checklists.size(), 1u);
    EXPECT_EQ(body.checklists[0][0], (notes::ChecklistItem{"socks", true}));

    // Removing the last item removes the checklist.
    m->removeItem(0, 1);
    m->removeItem(0, 0);
    EXPECT_TRUE(m->items()->lists().empty());
    settle(*m);
    EXPECT_TRUE(row(m->ulid().toStdString()).parsedBody().checklists.empty());
}

TEST_F(NoteEditorTest, DeleteAsksOnlyForAStoredNote) {
    auto fresh = make(std::nullopt, true);
    runTask(fresh->deleteNow());
    EXPECT_EQ(confirms, 0);
    EXPECT_EQ(closed, 1);

    const std::string ulid = addNote("Bin me");
    // The edit stays pending through the declined delete, however slow the machine.
    autosaveDelay = std::chrono::hours(1);
    auto m = make(ulid, true);
    m->setText("Bin me\nlast words");
    confirmAnswer = false;
    runTask(m->deleteNow());
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(row(ulid).deletedAt);

    confirmAnswer = true;
    runTask(m->deleteNow());
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(row(ulid).deletedAt);
    m.reset();  // pending edits were dropped by the delete
    roundTrip(*db);
    EXPECT_EQ(row(ulid).parsedBody().text, "");
}

TEST_F(NoteEditorTest, AttachSavesFirstAndNeedsContent) {
    auto m = make(std::nullopt);
    runTask(m->attachNow());
    EXPECT_EQ(notices.text(), "Type something first, then attach a file.");
    EXPECT_TRUE(attached.empty());
    m->setText("With a file");
    runTask(m->attachNow());
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0], m->ulid().toStdString());
    EXPECT_EQ(noteCount(), 1);
}

TEST_F(NoteEditorTest, LeavingAPageStoresAndPops) {
    router.pushTo("/note");
    auto m = make(std::nullopt);
    m->setText("Quick");
    runTask(m->leaveNow());
    EXPECT_EQ(router.location(), "/notes");
    EXPECT_EQ(noteCount(), 1);
}

TEST_F(NoteEditorTest, ReadOnlyNoteAndItsCaption) {
    const std::string ulid = addNote("Shared list", "bread");
    exec(*db,
         "UPDATE notes SET permission = 'read', owner_name = 'Ben', last_edited_by_name = 'Ben', dirty = 0 "
         "WHERE ulid = ?1",
         {ulid});
    auto m = make(ulid);
    EXPECT_FALSE(m->canEdit());
    ASSERT_TRUE(testkit::waitUntil([&] { return m->row().has_value(); }));
    EXPECT_TRUE(m->caption().startsWith("Edited "));
    EXPECT_TRUE(m->caption().contains(" by Ben  ·  Ben · view only")) << m->caption().toStdString();
    EXPECT_FALSE(m->canShare());
    EXPECT_FALSE(m->canTrash());
    m->setText("changed");
    m->addChecklist();
    m->setColor("rose");
    EXPECT_FALSE(m->autosavePending());
    EXPECT_EQ(m->text(), "Shared list\nbread");
    runTask(m->leaveNow());
    EXPECT_EQ(row(ulid).parsedBody().text, "bread");
    EXPECT_EQ(row(ulid).color, "default");
}

TEST_F(NoteEditorTest, CaptionOfOwnNoteAndShareTitle) {
    const std::string ulid = addNote("  ");
    auto m = make(ulid);
    ASSERT_TRUE(testkit::waitUntil([&] { return m->row().has_value(); }));
    EXPECT_EQ(m->caption(), "Edited just now  ·  Not synced yet");
    EXPECT_EQ(m->shareTitle(), "Untitled note");
    EXPECT_TRUE(m->canShare());
    EXPECT_TRUE(m->canTrash());
}

}  // namespace
}  // namespace notestest
