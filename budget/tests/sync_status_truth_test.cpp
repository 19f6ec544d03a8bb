// What the budget pane says about its sync is true: the last sync its data holds survives
// the pane's session being restored after it was made, and a failed run is told in plain
// words, never as a request line or an exception's text.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "budget/tests/budget_app_support.h"
#include "kit/sync/sync_wording.h"

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;
using testkit::Reply;

namespace {

class SyncStatusTruth : public ::testing::Test, public ScopeFixture {};

// As the workspace opens the pane: its sync runner is made first, then its session is
// restored, and the database answers the read of the stored last sync only after that. The
// run that follows finds no connection; the pane must still show when it last synced.
TEST_F(SyncStatusTruth, ThePaneShowsItsStoredLastSyncAfterItsSessionIsRestored) {
    signIn();
    auto scope = makeScope(true);
    const std::string stored = "2026-12-17T18:42:00.000Z";
    std::vector<std::function<void()>> answers;
    SyncNotifier::Deps deps;
    deps.auth = &scope->auth();
    deps.connectivity = connection.get();
    deps.ledgerSync = [](std::string) -> QCoro::Task<SyncReport> {
        throw ApiException(std::nullopt, kOfflineMessage);
        co_return SyncReport{};
    };
    deps.sharedSync = []() -> QCoro::Task<SharedSyncReport> { co_return SharedSyncReport{}; };
    deps.currency = [] { return std::string("EUR"); };
    deps.storedCursor = [&answers, stored](SyncNotifier::Deps::CursorListener onText) {
        auto read = std::make_shared<bool>(true);
        answers.push_back([open = std::weak_ptr<bool>(read), onText, stored] {
            if (open.lock()) onText(stored);
        });
        return std::static_pointer_cast<void>(read);
    };
    SyncNotifier sync(std::move(deps), std::nullopt, true, 30s);

    runLong(scope->auth().restore());
    ASSERT_TRUE(testkit::waitUntil([&] { return !sync.running(); }));
    ASSERT_EQ(sync.state().status, SyncStatus::offline);
    const auto pending = std::move(answers);
    for (const auto& answer : pending) answer();

    ASSERT_TRUE(sync.state().lastSyncedAt) << "the pane reads as never synced";
    EXPECT_EQ(sync.state().lastSyncedAt->instant(), platform::sql::parseIso8601(stored)->instant());
    EXPECT_EQ(sync.state().status, SyncStatus::offline);
}

// Answers the server sends that the sync cannot read end the run in the same plain words
// whatever went wrong in them; the log keeps the details.
TEST_F(SyncStatusTruth, AnAnswerTheSyncCannotReadIsToldInPlainWords) {
    signIn();
    auto scope = makeScope(true);
    runLong(scope->auth().restore());
    SyncNotifier& sync = scope->sync();
    ASSERT_TRUE(testkit::waitUntil([&] { return !sync.running(); }));
    struct Case {
        const char* what;
        const char* path;
        Reply reply;
    };
    const Case cases[] = {
        {"not JSON", "/transactions", Reply::text(200, "<html>maintenance</html>", "text/html")},
        {"no rows list", "/transactions", Reply::json(200, {{"rows", nlohmann::json::array()}})},
        {"an array", "/accounts", Reply::json(200, nlohmann::json::array())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.scriptOnce("GET", c.path, c.reply);
        runLong(sync.syncNow());
        EXPECT_EQ(sync.state().status, SyncStatus::error);
        EXPECT_EQ(sync.state().message, kit::kUnreadableAnswerMessage);
        server.clearScripts();
    }
    runLong(sync.syncNow());
    EXPECT_EQ(sync.state().status, SyncStatus::idle);
    EXPECT_EQ(sync.state().message, std::nullopt);
}

}  // namespace
