// What the notes app says about its sync is true: a pulled row the tables cannot hold is
// counted as not shown, never cut to fit, until the server brings it right; a failed pass
// is told in the same plain words as the budget's.

#include <string>

#include <gtest/gtest.h>

#include "kit/sync/sync_wording.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/scope.h"
#include "embedded_scope_support.h"
#include "notes_sync_support.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace notestest {
namespace {

using Json = nlohmann::json;

constexpr const char* kTruthList = "01HH0ME0000000000000000000";
constexpr const char* kTruthLongTask = "01HNGTASK0000000000000000Z";

struct SyncStatusTruth : NotesServerFixture {
    std::int64_t openTasks() {
        return runTask(db->executor().read([](SQLite::Database& c) {
            SQLite::Statement q(c, "SELECT COUNT(*) FROM tasks WHERE deleted_at IS NULL AND completed_at IS NULL");
            q.executeStep();
            return q.getColumn(0).getInt64();
        }));
    }
};

// The server holds four open tasks, one titled past the 255 characters a title typed here
// may have. The list shows three, and the pass says one item could not be shown; the long
// title is neither stored cut (a tick would then shorten it on the server) nor forgotten.
TEST_F(SyncStatusTruth, APulledTaskWithATitleTooLongToKeepIsCountedNotCut) {
    server.putTaskList(kAnna, {{"ulid", kTruthList}, {"title", "Home"}});
    const char* const shortTasks[] = {"01HTASK1000000000000000000", "01HTASK2000000000000000000",
                                      "01HTASK3000000000000000000"};
    for (const char* ulid : shortTasks) server.putTask(kTruthList, {{"ulid", ulid}, {"task_list_ulid", kTruthList}, {"title", "Call Ben"}});
    const std::string longTitle(300, 'x');
    server.putTask(kTruthList, {{"ulid", kTruthLongTask}, {"task_list_ulid", kTruthList}, {"title", longTitle}});

    auto report = syncOnce();
    EXPECT_EQ(openTasks(), 3);
    EXPECT_FALSE(runTask(db->taskByUlid(kTruthLongTask))) << "the long title was stored cut";
    EXPECT_EQ(report.unshown, 1);
    // Still counted by a pass that does not bring it again.
    EXPECT_EQ(syncOnce().unshown, 1);

    // Brought right on the server: it arrives and is counted no more.
    server.putTask(kTruthList, {{"ulid", kTruthLongTask}, {"task_list_ulid", kTruthList}, {"title", "Water the plants"}});
    report = syncOnce();
    EXPECT_EQ(report.unshown, 0);
    EXPECT_EQ(openTasks(), 4);
}

TEST_F(SyncStatusTruth, AnAnswerThePassCannotReadIsToldInPlainWords) {
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    const auto scope = embeddedScope(*this, prefs);
    notes::SyncNotifier& notifier = scope->sync();

    server.script("GET", "/notes", testkit::FakeNotesServer::malformed());
    runTask(scope->auth().restore());
    ASSERT_TRUE(testkit::waitUntil([&] { return !requestsTo("GET", "/notes").empty() && !notifier.isSyncing(); }));
    EXPECT_EQ(notifier.state().status, notes::SyncStatus::error);
    EXPECT_EQ(notifier.state().message, kit::kUnreadableAnswerMessage);
}

}  // namespace
}  // namespace notestest
