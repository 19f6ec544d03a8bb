/*
 * Exercises a note repository on an in-memory database: creating, editing, flagging, trashing,
 * searching and watching notes. The fixture ties repository, database and a hand-moved clock
 * together; tests run the repository's tasks to their end with runTask, then compare the stored
 * row, the pending changes or what a watch emitted. Two rules recur: a successful change raises
 * the version by one and leaves the note dirty, and its time stamp is the clock's present value.
 * Tests that write under a live watch wait for its first emission before they do so.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/core/ulid.h"
#include "notes/data/note_repository.h"
#include "notes/data/state_error.h"
#include "notes/domain/participant.h"
#include "notes_db_support.h"

using namespace notestest;
using notes::NoteBody;
using notes::NoteChange;
using notes::NoteRepository;
using notes::NoteRow;
using notes::NewNote;

namespace {

// Keeps the order of the rows, so comparing the result checks sorting as well as membership.
std::vector<std::string> ulidsOf(const std::vector<NoteRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.ulid);
    return out;
}

// Member order matters: the repository uses the database and the clock, so it is declared after
// both and destroyed before them. GoogleTest builds a new fixture for each test, so no notes carry
// over.
class NoteRepo : public ::testing::Test {
protected:
    PinnedZone zone;
    TestClock clock;
    notes::AppDatabase db{":memory:"};
    // The lambda reads clock.now when it is called, so clock.advance() takes effect on later
    // writes without building a new repository.
    NoteRepository repo{db, [this] { return clock.now; }};

    DateTime now() const { return DateTime::local(clock.now); }

    std::string create(std::optional<std::string> title, NoteBody body = {}) {
        NewNote note;
        note.title = std::move(title);
        note.body = std::move(body);
        return runTask(repo.create("Ann", "01OWNER", std::move(note)));
    }
    // The ulid must belong to a stored note, as the optional is dereferenced unchecked; for a note
    // that may be missing, use repo.find.
    NoteRow row(const std::string& ulid) { return *runTask(repo.find(ulid)); }
};

}  // namespace

TEST_F(NoteRepo, CreateWritesAnOwnedDirtyNoteAtVersionOne) {
    const std::string ulid = runTask(repo.create("Ann", "01OWNER"));
    EXPECT_EQ(ulid.size(), 26u);
    EXPECT_EQ(notes::canonicalUlid(ulid), ulid);

    // Only the fields that creation fills in are set; the rest keep NoteRow's defaults, so the
    // comparison also holds those defaults to what a new note stores.
    NoteRow expected;
    expected.ulid = ulid;
    expected.ownerUlid = "01OWNER";
    expected.ownerName = "Ann";
    expected.lastEditedByName = "Ann";
    expected.lastEditedAt = now();
    expected.createdAt = now();
    expected.updatedAt = now();
    // No title, body "[]", "default", not pinned or archived, "owner", shares "[]", version 1, dirty.
    EXPECT_EQ(row(ulid), expected);
    // Same owner and same clock time, yet the second ulid must differ.
    EXPECT_NE(runTask(repo.create("Ann", "01OWNER")), ulid);
}

TEST_F(NoteRepo, TitlesAreTrimmedAndBlankTitlesStoreNone) {
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::optional<std::string> stored;
    };
    // The last case has a no-break space before and an ideographic space after the word, which a
    // trim of ASCII blanks alone would leave in place.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt},
        {"spaces", "   ", std::nullopt},
        {"padded", "  Groceries \n", "Groceries"},
        {"Unicode spaces", "\u00A0Plan\u3000", "Plan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ulid = create(c.given);
        EXPECT_EQ(row(ulid).title, c.stored);

        // The same input goes through update too: "  Groceries \n" must be trimmed there again,
        // and "   " must not be stored as a title of blanks.
        NoteChange change;
        change.title = c.given;
        runTask(repo.update(ulid, change));
        // An absent title in an update leaves the title as it was.
        EXPECT_EQ(row(ulid).title, c.stored);
    }
}

TEST_F(NoteRepo, UpdateWritesTheChangeWithTheNextVersion) {
    const auto ulid = create("Keep");
    // Moves the clock from 08:30 to 08:35 UTC, so stamps left over from creation would fail the
    // checks below.
    clock.advance(std::chrono::minutes(5));

    // A change that carries only an editor's name still counts as an edit: the version goes from 1
    // to 2 and the edit time moves, while the title stays.
    NoteChange byEditor;
    byEditor.editorName = "Bob";
    runTask(repo.update(ulid, byEditor));
    NoteRow r = row(ulid);
    EXPECT_EQ(r.title, "Keep");
    EXPECT_EQ(r.lastEditedByName, "Bob");
    EXPECT_EQ(r.lastEditedAt, now());
    EXPECT_EQ(r.updatedAt, now());
    EXPECT_EQ(r.version, 2);
    EXPECT_TRUE(r.dirty);

    NoteChange cleared;
    // With both a title and clearTitle given, clearing wins.
    cleared.title = "Ignored";
    cleared.clearTitle = true;
    cleared.body = NoteBody{"line", {{{"milk", false}}}};
    cleared.color = "blue";
    cleared.archived = true;
    runTask(repo.update(ulid, cleared));
    r = row(ulid);
    EXPECT_FALSE(r.title);
    // The body is compared as exact JSON text, so key order and the paragraph coming before the
    // checklist are part of the check.
    EXPECT_EQ(r.body, R"([{"type":"p","text":"line"},{"type":"checklist","items":[{"text":"milk","done":false}]}])");
    EXPECT_EQ(r.color, "blue");
    EXPECT_TRUE(r.archived);
    // This change named no editor, so the earlier name stays rather than going back to the
    // owner's.
    EXPECT_EQ(r.lastEditedByName, "Bob");
    EXPECT_EQ(r.version, 3);
}

TEST_F(NoteRepo, FlagsAndTrashChangeOnlyTheirColumn) {
    const auto ulid = create("Note");
    const NoteRow before = row(ulid);
    clock.advance(std::chrono::minutes(1));

    runTask(repo.setPinned(ulid, true));
    runTask(repo.setArchived(ulid, true));
    // Starting from a copy of the earlier row makes a change to another compared column fail the
    // test. Two flag calls take the version from 1 to 3.
    NoteRow expected = before;
    expected.pinned = true;
    expected.archived = true;
    expected.version = 3;
    expected.updatedAt = now();  // last_edited_at stays
    EXPECT_EQ(row(ulid), expected);

    // A note in the trash can still be changed, and stays dirty.
    runTask(repo.softDelete(ulid));
    runTask(repo.setPinned(ulid, false));
    const NoteRow trashed = row(ulid);
    EXPECT_EQ(trashed.deletedAt, now());
    EXPECT_FALSE(trashed.pinned);
    // The trashing made version 4 and the unpinning version 5.
    EXPECT_EQ(trashed.version, 5);
    EXPECT_TRUE(trashed.dirty);
}

TEST_F(NoteRepo, ChangesToAMissingNoteFailAndWriteNothing) {
    const std::string missing = "01MISSINGNOTE0000000000000";
    // The calls are kept as lambdas so that each task is created and run inside the try block
    // below.
    const std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> calls = {
        {"update", [&] { return repo.update(missing, NoteChange{}); }},
        {"setPinned", [&] { return repo.setPinned(missing, true); }},
        {"setArchived", [&] { return repo.setArchived(missing, true); }},
        {"softDelete", [&] { return repo.softDelete(missing); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            runTask(call());
            // Records the failure without leaving the test, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "no error";
        } catch (const notes::StateError& e) {
            EXPECT_STREQ(e.what(), "Unknown note: 01MISSINGNOTE0000000000000");
        }
    }
    EXPECT_TRUE(runTask(db.pendingChanges()).notes.empty());
}

TEST_F(NoteRepo, AnEditDuringThePushKeepsTheNoteDirty) {
    const auto ulid = create("Draft");
    // The push reads the row it sends.
    const auto pushed = runTask(db.pendingChanges()).notes.at(0);
    // The user types while the request is under way.
    NoteChange typed;
    typed.title = "Draft 2";
    runTask(repo.update(ulid, typed));
    // The server's answer arrives; the mark-clean of the pushed version must not take the edit.
    EXPECT_FALSE(runTask(db.markNoteClean(pushed.ulid, pushed.version)));

    const auto next = runTask(db.pendingChanges()).notes;
    // Stops here when the list is empty, since next[0] below would be out of range.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].title, "Draft 2");
    EXPECT_EQ(next[0].version, 2);
    EXPECT_TRUE(runTask(db.markNoteClean(ulid, 2)));
    EXPECT_TRUE(runTask(db.pendingChanges()).notes.empty());
}

TEST_F(NoteRepo, WatchFollowsArchiveStateSearchAndUpdates) {
    // The pinned note is the oldest, so its place at the top can come only from the pin.
    const auto pinnedOld = create("Old pinned");
    runTask(repo.setPinned(pinnedOld, true));
    clock.advance(std::chrono::minutes(1));
    // With no title and no paragraph text, this note can be found only through its checklist item.
    const auto shopping = create(std::nullopt, NoteBody{"", {{{"Buy ÄPFEL and Milk", false}}}});
    clock.advance(std::chrono::minutes(1));
    const auto newest = create("Newest");
    clock.advance(std::chrono::minutes(1));
    const auto archived = create("Milk in the archive");
    runTask(repo.setArchived(archived, true));

    struct Case {
        const char* name;
        bool archived;
        std::optional<std::string> query;
        std::vector<std::string> expected;
    };
    // Unarchived notes are expected with pinned ones first, then the later before the earlier. "
    // MILK " must be trimmed and matched without regard to case, and must not bring in the
    // archived note whose title also has the word.
    const std::vector<Case> cases = {
        {"no query", false, std::nullopt, {pinnedOld, newest, shopping}},
        {"spaces are no query", false, "   ", {pinnedOld, newest, shopping}},
        {"capitals find a checklist item", false, " MILK ", {shopping}},
        {"Unicode case folds", false, "äpfel", {shopping}},
        {"title match", false, "newest", {newest}},
        {"no match", false, "zebra", {}},
        {"archive only", true, "milk", {archived}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback points into the recorder, so the recorder is declared before the watch and
        // outlives it.
        Recorder<std::vector<NoteRow>> seen;
        auto watch = repo.watch(c.archived, c.query, seen.onValue());
        ASSERT_TRUE(seen.waitFor(1));
        EXPECT_EQ(ulidsOf(seen.last()), c.expected);
    }

    // A live watch re-emits after an update, and the search follows the new text.
    Recorder<std::vector<NoteRow>> milk;
    auto watch = repo.watch(false, std::string("milk"), milk.onValue());
    ASSERT_TRUE(milk.waitFor(1));
    NoteChange renamed;
    renamed.title = "Milk run";
    runTask(repo.update(newest, renamed));
    // Before the rename only the shopping note matched; the second emission adds the renamed one,
    // ahead of it.
    ASSERT_TRUE(milk.waitFor(2));
    EXPECT_EQ(ulidsOf(milk.last()), (std::vector<std::string>{newest, shopping}));
}

TEST_F(NoteRepo, TrashedNotesLeaveTheListsButStayFindable) {
    const auto mine = create("Mine");
    const auto theirs = create("Theirs");
    // Notes created through the repository belong to the owner, so the row is written over
    // directly with "read" permission to make it one shared by someone else.
    notes::NotesCompanion foreign;
    foreign.set(&NoteRow::ulid, theirs)
        .set(&NoteRow::permission, "read")
        .set(&NoteRow::createdAt, now())
        .set(&NoteRow::updatedAt, now());
    runTask(db.upsertNote(foreign));

    Recorder<std::vector<NoteRow>> active, shared;
    Recorder<std::optional<NoteRow>> one;
    auto w1 = repo.watch(false, std::nullopt, active.onValue());
    auto w2 = repo.watchSharedWithMe(shared.onValue());
    auto w3 = repo.watchOne(theirs, one.onValue());
    // Without this wait a first emission might already show the trashed state, and the count of
    // two below might not be reached.
    ASSERT_TRUE(active.waitFor(1) && shared.waitFor(1) && one.waitFor(1));
    EXPECT_EQ(active.last().size(), 2u);
    EXPECT_EQ(ulidsOf(shared.last()), std::vector<std::string>{theirs});

    runTask(repo.softDelete(theirs));
    ASSERT_TRUE(active.waitFor(2) && shared.waitFor(2) && one.waitFor(2));
    EXPECT_EQ(ulidsOf(active.last()), std::vector<std::string>{mine});
    EXPECT_TRUE(shared.last().empty());
    ASSERT_TRUE(one.last());
    EXPECT_EQ(one.last()->deletedAt, now());
    EXPECT_TRUE(runTask(repo.find(theirs))->deletedAt);

    // A watch on an unknown ulid must emit an empty optional rather than stay silent.
    Recorder<std::optional<NoteRow>> none;
    auto w4 = repo.watchOne("01NOTHERE", none.onValue());
    ASSERT_TRUE(none.waitFor(1));
    EXPECT_FALSE(none.last());
}

TEST(NoteRowProperties, OwnershipEditRightAndSharing) {
    struct Case {
        std::string permission;
        std::string sharesJson;
        bool isOwner, canEdit, isShared;
    };
    const std::string oneShare = R"([{"user_ulid":"01B","name":"Bob","username":"bob","permission":"write"}])";
    // An owner's note counts as shared only when its list has entries, while a note held with
    // "read" or "write" is shared even with "[]". Unreadable JSON counts as no shares and must not
    // throw.
    const std::vector<Case> cases = {
        {"owner", "[]", true, true, false},
        {"owner", oneShare, true, true, true},
        {"write", "[]", false, true, true},
        {"read", "[]", false, false, true},
        {"owner", "not json", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.permission + " " + c.sharesJson);
        NoteRow note;
        note.permission = c.permission;
        note.sharesJson = c.sharesJson;
        EXPECT_EQ(note.isOwner(), c.isOwner);
        EXPECT_EQ(note.canEdit(), c.canEdit);
        EXPECT_EQ(note.isShared(), c.isShared);
    }
    NoteRow withBody;
    withBody.body = R"([{"type":"p","text":"hello"}])";
    EXPECT_EQ(withBody.parsedBody().text, "hello");
}
