// Long notes and long texts from the server: a body past the bound for outside answers
// reads back as stored and is pushed as its real blocks; a pulled row holding a text too
// long to keep is that row's fault alone, counted until the server brings it right; and an
// answer that cannot be read holds back the periodic passes.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "notes/data/note_repository.h"
#include "notes/data/statements.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/domain/note_body.h"
#include "notes/scope.h"
#include "embedded_scope_support.h"
#include "notes_sync_support.h"
#include "platform/json/json_reader.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace notestest {
namespace {

using Json = nlohmann::json;

constexpr const char* kLongNote = "01HB1GN0TE0000000000000000";
constexpr const char* kShortNote = "01HSH0RTN0TE00000000000000";
constexpr const char* kList = "01HH0ME0000000000000000000";
constexpr const char* kTask = "01HTASK0000000000000000000";

// A pasted log: many lines, a little past the reader's bound for one text.
std::string pastedLog() {
    std::string text;
    for (int line = 0; text.size() <= platform::json::kMaxTextBytes + 1000; ++line)
        text += "Line " + std::to_string(line) + ": \"GET /index\" \\ took\t12 ms\n";
    return text;
}

struct LongNotesSync : NotesServerFixture {
    notes::NoteRepository notesRepo{*db};

    std::set<std::string> unshownNotes() {
        return runTask(db->executor().read(
            [](SQLite::Database& c) { return platform::sql::readSyncIds(c, "unshown.notes"); }));
    }
};

TEST_F(LongNotesSync, AStoredBodyPastTheAnswerBoundReadsBackAsWritten) {
    const notes::NoteBody body{pastedLog(), {{{"first", true}, {"second", false}}}};
    const std::string stored = body.toJsonString();
    ASSERT_GT(stored.size(), platform::json::kMaxTextBytes);
    const notes::NoteBody read = notes::NoteBody::parse(stored);
    EXPECT_EQ(read, body);
    // Saved again, it is the same text: never wrapped in itself.
    EXPECT_EQ(read.toJsonString(), stored);
    EXPECT_EQ(read.preview(), "Line 0: \"GET /index\" \\ took\t12 ms");
}

TEST_F(LongNotesSync, ALongNoteOfThisDeviceIsPushedAsItsRealBlocks) {
    const std::string log = pastedLog();
    notes::NewNote note;
    note.title = "Server log";
    note.body = notes::NoteBody{log, {}};
    const std::string ulid = runTask(notesRepo.create("Anna", kAnna, note));

    syncOnce();
    const auto posts = requestsTo("POST", "/notes");
    ASSERT_EQ(posts.size(), 1u);
    const Json sent = Json::parse(posts[0].body);
    EXPECT_EQ(sent["ulid"], ulid);
    EXPECT_EQ(sent["body"], Json::array({{{"type", "p"}, {"text", log}}}));
    // Nothing was lost here either: the note is clean and as it was typed.
    const auto local = runTask(db->noteByUlid(ulid));
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->dirty);
    EXPECT_EQ(local->parsedBody().text, log);
}

// The largest note this app saves, in letters that JSON escapes, goes up and comes back
// whole on a second device of the same account.
TEST_F(LongNotesSync, TheLargestNoteComesBackIntactOnASecondDevice) {
    std::string text;
    while (text.size() + 16 < notes::NoteBody::kMaxNoteBytes / 2) text += "caf\u00e9 \"\\\t\u2603\n";
    notes::NewNote note;
    note.title = "Big";
    note.body = notes::NoteBody{text, {}};
    const std::string ulid = runTask(notesRepo.create("Anna", kAnna, note));
    syncOnce();

    auto second = std::make_shared<notes::AppDatabase>(":memory:");
    std::optional<std::string> secondCursor;
    notes::SyncService secondSync(
        second, api,
        [&]() -> QCoro::Task<std::optional<std::string>> { co_return secondCursor; },
        [&](std::string value) -> QCoro::Task<> {
            secondCursor = std::move(value);
            co_return;
        },
        [] { return std::string(kAnna); });
    EXPECT_EQ(runTask(secondSync.sync()).unshown, 0);
    const auto arrived = runTask(second->noteByUlid(ulid));
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->title, std::optional<std::string>("Big"));
    EXPECT_EQ(arrived->parsedBody().text, text);
}

// The server holds one note too long to keep beside ordinary notes, a list and a task: the
// others arrive, the pass ends well and moves its cursor, and the long one is counted until
// the server's copy is one the device can keep, or is deleted.
TEST_F(LongNotesSync, OneRowTooLongIsThatRowsFaultAndIsCountedUntilBroughtRight) {
    server.putNote(kAnna, {{"ulid", kLongNote}, {"title", "Log"}, {"body", Json::array({{{"type", "p"}, {"text", pastedLog()}}})}});
    server.putNote(kAnna, {{"ulid", kShortNote}, {"title", "Milk"}, {"body", Json::array()}});
    server.putTaskList(kAnna, {{"ulid", kList}, {"title", "Home"}});
    server.putTask(kList, {{"ulid", kTask}, {"task_list_ulid", kList}, {"title", "Call Ben"}});

    auto report = syncOnce();
    EXPECT_EQ(report.unshown, 1);
    EXPECT_TRUE(cursor.has_value());
    EXPECT_TRUE(runTask(db->noteByUlid(kShortNote)));
    EXPECT_FALSE(runTask(db->noteByUlid(kLongNote)));
    EXPECT_TRUE(runTask(db->taskListByUlid(kList)));
    EXPECT_TRUE(runTask(db->taskByUlid(kTask)));
    EXPECT_EQ(unshownNotes(), std::set<std::string>{kLongNote});

    // A later pass that does not bring the row again still counts it.
    report = syncOnce();
    EXPECT_EQ(report.unshown, 1);

    // Shortened on the server: it arrives and is counted no more.
    server.putNote(kAnna, {{"ulid", kLongNote}, {"title", "Log"}, {"body", Json::array({{{"type", "p"}, {"text", "short now"}}})}});
    report = syncOnce();
    EXPECT_EQ(report.unshown, 0);
    ASSERT_TRUE(runTask(db->noteByUlid(kLongNote)));
    EXPECT_EQ(runTask(db->noteByUlid(kLongNote))->parsedBody().text, "short now");
    EXPECT_TRUE(unshownNotes().empty());
}

TEST_F(LongNotesSync, ALongRowDeletedOnTheServerIsCountedNoMore) {
    server.putNote(kAnna, {{"ulid", kLongNote}, {"title", "Log"}, {"body", Json::array({{{"type", "p"}, {"text", pastedLog()}}})}});
    EXPECT_EQ(syncOnce().unshown, 1);
    // Its tombstone still carries the long text.
    server.putNote(kAnna, {{"ulid", kLongNote},
                           {"deleted_at", "2026-01-01T00:00:00Z"},
                           {"body", Json::array({{{"type", "p"}, {"text", pastedLog()}}})}});
    EXPECT_EQ(syncOnce().unshown, 0);
    EXPECT_TRUE(unshownNotes().empty());
}

// An answer the reader refuses fails the pass; the embedded app's periodic timer then
// lets one tick pass, then three, instead of fetching it again at every tick, and a good
// pass ends the wait.
TEST_F(LongNotesSync, ARefusedAnswerHoldsBackThePeriodicPasses) {
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    const auto scope = embeddedScope(*this, prefs);
    notes::SyncNotifier& notifier = scope->sync();
    const auto gets = [&] { return requestsTo("GET", "/notes").size(); };
    // One tick of the timer, and the pass it started, if any, to its end.
    const auto tick = [&] {
        notifier.periodicTick();
        ASSERT_TRUE(testkit::waitUntil([&] { return !notifier.isSyncing(); }));
    };

    server.script("GET", "/notes", testkit::FakeNotesServer::malformed());
    runTask(scope->auth().restore());
    ASSERT_TRUE(testkit::waitUntil([&] { return gets() == 1 && !notifier.isSyncing(); }));
    ASSERT_EQ(notifier.state().status, notes::SyncStatus::error);
    tick();  // held back once
    EXPECT_EQ(gets(), 1u);
    tick();
    EXPECT_EQ(gets(), 2u);
    for (int i = 0; i < 3; ++i) tick();  // held back three times after the second failure
    EXPECT_EQ(gets(), 2u);
    server.clearScripts();
    tick();
    EXPECT_EQ(gets(), 3u);
    EXPECT_EQ(notifier.state().status, notes::SyncStatus::idle);
    tick();  // every tick again
    EXPECT_EQ(gets(), 4u);
}

}  // namespace
}  // namespace notestest
