// The feed controller against the fake radar server: cache seeding, reloads, paging,
// optimistic actions with restore and undo, invalidation of the other lists.

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "radar/features/feed/feed_list_model.h"
#include "radar/features/feed/feeds.h"
#include "radar_test_support.h"
#include "testkit/temp_dir.h"

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace radar;
using nlohmann::json;
using platform::prefs::Prefs;
using radar_test::apiFailureOf;
using radar_test::Client;
using testkit::FakeRadarServer;
using testkit::Reply;
using testkit::runTask;
using testkit::waitUntil;
using Ulids = std::vector<std::string>;

namespace {

const Timestamp kNow = Timestamp(sys_days(year_month_day(year(2024), month(6), day(1)))) + hours(9);
// Thirty hours before kNow, 31 May 03:00. A list stamped with it came from the cache, one stamped
// kNow from a load in this run.
const Timestamp kEarlier = kNow - hours(30);

Ulids ulidsOf(const FeedNotifier& notifier) {
    Ulids out;
    for (const auto& item : notifier.state().items) out.push_back(item.ulid);
    return out;
}

Ulids ulidsOf(const std::vector<Item>& items) {
    Ulids out;
    for (const auto& item : items) out.push_back(item.ulid);
    return out;
}

// Has a ulid and nothing else; the tests tell cached from loaded items by that ulid.
Item cachedItem(std::string ulid) {
    Item item;
    item.ulid = std::move(ulid);
    return item;
}

// Waits for the reload that building a notifier scheduled.
void settle(const FeedNotifier& notifier) {
    // A failed ASSERT returns from this function alone, so the calling test runs on with the
    // failure recorded.
    ASSERT_TRUE(waitUntil([&] { return !notifier.state().loading; })) << "still loading";
}

// A request without a filter parameter counts as "all", so the caller need not know whether the
// client sends the default.
std::size_t feedRequests(FakeRadarServer& server, const std::string& list, const std::string& filter = "all") {
    std::size_t count = 0;
    for (const auto& request : server.http().requests("GET", "/api/v1/feed")) {
        if (request.param("list") == list && request.param("filter").value_or("all") == filter) ++count;
    }
    return count;
}

// The members are declared in the order they depend on each other. They are destroyed in reverse,
// so feeds goes before the cache, api and server it uses, and the directory goes last.
class FeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::make_unique<Prefs>(dir.file("prefs.json"));
        client = std::make_unique<Client>(server);
        api = std::make_unique<RadarApi>(client->api);
        cache = std::make_unique<FeedCache>(*prefs, "radar.");
        // The clock reads the now member at each call instead of copying its value.
        feeds = std::make_unique<Feeds>(*api, *cache, [this] { return now; });
    }

    void TearDown() override {
        // Let scheduled reloads finish before their server goes.
        if (!feeds) return;
        // existing gives null for a list that was not built. Asking through feed would build it
        // here and start another load during the teardown.
        for (auto list : {FeedList::needsAction, FeedList::watching, FeedList::resolved}) {
            for (auto filter : {FeedFilter::all, FeedFilter::newOnly}) {
                if (auto* n = feeds->existing(filter, list)) settle(*n);
            }
        }
    }

    // Gives the server the ulid alone. The tests depend on its defaults making such an item open
    // and unread.
    void addOpen(std::initializer_list<const char*> ulids) {
        for (const char* ulid : ulids) server.addItem({{"ulid", ulid}});
    }

    testkit::TempDir dir;
    FakeRadarServer server;
    Timestamp now = kNow;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<Client> client;
    std::unique_ptr<RadarApi> api;
    std::unique_ptr<FeedCache> cache;
    std::unique_ptr<Feeds> feeds;
};

}  // namespace

TEST_F(FeedTest, ShowsTheCachedListAtOnceThenTheServersFirstPage) {
    addOpen({"A", "B"});
    server.addItem({{"ulid", "W"}, {"status", "snoozed"}});
    // The ulid, the cursor and the time all differ from what the server will answer, so each can
    // be traced to the cache below.
    runTask(cache->write(FeedList::needsAction, {cachedItem("OLD")}, "c9", kEarlier));

    // The first call builds the notifier and fills it from the cache before returning. The reload
    // is only scheduled, so the cached state can be checked here without a wait.
    auto& needs = feeds->feed(FeedList::needsAction);
    EXPECT_EQ(ulidsOf(needs), Ulids{"OLD"});
    EXPECT_TRUE(needs.state().loading);
    // A load is running, but there are items to show, so it does not count as an initial one.
    // Watching below has no cache entry and does.
    EXPECT_FALSE(needs.state().initialLoading());
    EXPECT_EQ(needs.state().updatedAt, kEarlier);
    EXPECT_EQ(needs.state().nextCursor, "c9");

    settle(needs);
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "B"}));
    // The first page replaces the cached cursor too. Keeping c9 would make the next loadMore
    // continue from a list that is gone.
    EXPECT_EQ(needs.state().nextCursor, std::nullopt);
    EXPECT_EQ(needs.state().updatedAt, kNow);
    EXPECT_EQ(needs.state().counts, (FeedCounts{2, 2}));
    EXPECT_FALSE(needs.state().error);
    // A loaded first page is written back with the time of the load, so the next start shows this
    // list.
    const auto stored = cache->read(FeedList::needsAction);
    ASSERT_TRUE(stored);
    EXPECT_EQ(ulidsOf(stored->items), (Ulids{"A", "B"}));
    EXPECT_EQ(stored->savedAt, kNow);

    auto& watching = feeds->feed(FeedList::watching);
    EXPECT_TRUE(watching.state().initialLoading());
    settle(watching);
    EXPECT_EQ(ulidsOf(watching), Ulids{"W"});
}

TEST_F(FeedTest, NewOnlyListNeverReadsOrWritesTheCache) {
    addOpen({"A"});
    server.addItem({{"ulid", "SEEN"}, {"unread", false}});
    // An entry for the very same list: if the new-only feed read the cache it would show OLD, and
    // if it wrote there the text compared below would change.
    runTask(cache->write(FeedList::needsAction, {cachedItem("OLD")}, std::nullopt, kEarlier));
    const auto entry = prefs->getString("radar.cache.feed.needs_action");

    auto& fresh = feeds->newFeed(FeedList::needsAction);
    EXPECT_EQ(fresh.filter(), FeedFilter::newOnly);
    EXPECT_TRUE(fresh.state().items.empty());
    EXPECT_TRUE(fresh.state().initialLoading());
    settle(fresh);
    EXPECT_EQ(ulidsOf(fresh), Ulids{"A"});
    EXPECT_EQ(prefs->getString("radar.cache.feed.needs_action"), entry);
    EXPECT_EQ(feedRequests(server, "needs_action", "new"), 1u);
    // Comparing addresses shows that family and newFeed hand out the same notifier and do not
    // build a second one.
    EXPECT_EQ(&feeds->family(FeedFilter::newOnly, FeedList::needsAction), &fresh);
    EXPECT_EQ(feeds->existing(FeedFilter::all, FeedList::needsAction), nullptr);
}

TEST_F(FeedTest, LoadMoreAppendsOnlyItemsNotShownAndFollowsTheCursor) {
    const auto item = [](const char* ulid) { return json{{"ulid", ulid}, {"status", "open"}}; };
    // The pages overlap on purpose. The first gives A and B with cursor c1, the second repeats B
    // and adds C with c2, and the last repeats A and C and has no cursor.
    server.http().on("GET", "/api/v1/feed", [&](const testkit::RecordedRequest& request) {
        const auto cursor = request.param("cursor");
        if (!cursor) {
            return Reply::json(200, {{"data", {item("A"), item("B")}},
                                     {"next_cursor", "c1"},
                                     {"counts", {{"needs_action", 3}, {"list_unread", 1}}}});
        }
        if (*cursor == "c1") return Reply::json(200, {{"data", {item("B"), item("C")}}, {"next_cursor", "c2"}});
        return Reply::json(200, {{"data", {item("A"), item("C")}}});
    });
    auto& needs = feeds->feed(FeedList::needsAction);
    settle(needs);

    runTask(needs.loadMore());
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "B", "C"}));
    EXPECT_EQ(needs.state().nextCursor, "c2");
    // The first number is needs_action and the second list_unread. Both stem from the first page,
    // since the second page sends no counts.
    EXPECT_EQ(needs.state().counts, (FeedCounts{3, 1}));
    EXPECT_FALSE(needs.state().loadingMore);
    // The cache holds the whole list loaded so far, not just the latest page.
    EXPECT_EQ(ulidsOf(cache->read(FeedList::needsAction)->items), (Ulids{"A", "B", "C"}));

    // This page brings nothing new, yet it must still end the paging: its missing cursor clears
    // the one in the state and in the cache.
    runTask(needs.loadMore());
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "B", "C"}));
    EXPECT_EQ(needs.state().nextCursor, std::nullopt);
    EXPECT_EQ(cache->read(FeedList::needsAction)->nextCursor, std::nullopt);

    const auto before = server.http().requestCount();
    runTask(needs.loadMore());  // no cursor: nothing to ask
    EXPECT_EQ(server.http().requestCount(), before);
}

TEST_F(FeedTest, LoadMoreWaitsForNoLoadAndKeepsItemsOnFailure) {
    // One item per page leaves B on a second page, so there is a cursor to continue from.
    server.setPageSize(1);
    addOpen({"A", "B"});
    auto& needs = feeds->feed(FeedList::needsAction);
    // Returns without a request while the first page is loading. The single request counted below
    // is the first page itself.
    runTask(needs.loadMore());  // the first page is still loading
    settle(needs);
    EXPECT_EQ(server.http().requests("GET", "/api/v1/feed").size(), 1u);
    ASSERT_EQ(needs.state().nextCursor, "c1");

    // This reply takes the place of the server's own handling of the route from here on.
    server.http().on("GET", "/api/v1/feed", Reply::json(503, {{"message", "Busy."}}));
    runTask(needs.loadMore());
    EXPECT_EQ(ulidsOf(needs), Ulids{"A"});
    // The cursor stays, so another loadMore can ask for the same page again.
    EXPECT_EQ(needs.state().nextCursor, "c1");
    ASSERT_TRUE(needs.state().error);
    EXPECT_EQ(needs.state().error->message(), "Busy.");
    EXPECT_FALSE(needs.state().loadingMore);
}

TEST_F(FeedTest, AcknowledgingAnOpenItemMovesItAtOnceAndReloadsTheAffectedLists) {
    addOpen({"A", "B", "C"});
    auto& needs = feeds->feed(FeedList::needsAction);
    FeedNotifier& needsNew = feeds->newFeed(FeedList::needsAction);
    auto& watching = feeds->feed(FeedList::watching);
    for (auto* n : {&needs, &needsNew, &watching}) settle(*n);
    // A copy, because the action takes the item out of the state it is read from.
    const Item b = needs.state().items.at(1);

    // The list changes during the call itself, before the returned task is run, so a view does not
    // wait for the network.
    auto action = needs.acknowledge(b);
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "C"}));  // before the server answers
    const auto outcome = runTask(std::move(action));
    // The outcome carries the item as it was before the action, along with its index. Undo uses
    // both to put it back.
    EXPECT_EQ(outcome.item, b);
    EXPECT_EQ(outcome.index, 1);
    EXPECT_EQ(outcome.message, "Acknowledged");
    EXPECT_TRUE(outcome.undoable);
    EXPECT_EQ(server.item("B")->value("status", ""), "acknowledged");
    EXPECT_EQ(ulidsOf(cache->read(FeedList::needsAction)->items), (Ulids{"A", "C"}));

    // The success has scheduled reloads of other lists, and these must finish before their
    // contents and requests are compared.
    for (auto* n : {&needs, &needsNew, &watching}) settle(*n);
    EXPECT_EQ(ulidsOf(watching), Ulids{"B"});
    EXPECT_EQ(ulidsOf(needsNew), (Ulids{"A", "C"}));
    // The acting list has already changed by itself, so its first load remains its one request.
    // The new-only list and Watching show 2: their first load and the reload after the action.
    EXPECT_EQ(feedRequests(server, "needs_action"), 1u);  // the acting list itself is not reloaded
    EXPECT_EQ(feedRequests(server, "needs_action", "new"), 2u);
    EXPECT_EQ(feedRequests(server, "watching"), 2u);
    // An affected list that nobody has opened is not built just to be reloaded.
    EXPECT_EQ(feeds->existing(FeedFilter::newOnly, FeedList::watching), nullptr);
    EXPECT_EQ(feeds->existing(FeedFilter::all, FeedList::resolved), nullptr);
}

TEST_F(FeedTest, ActionsInsideWatchingKeepTheItemInPlace) {
    server.addItem({{"ulid", "W1"}, {"status", "acknowledged"}});
    server.addItem({{"ulid", "W2"}, {"status", "snoozed"}, {"snoozed_until", "2024-06-02T00:00:00Z"}});
    server.addItem({{"ulid", "W3"}, {"status", "acknowledged"}});
    auto& watching = feeds->feed(FeedList::watching);
    settle(watching);

    // An acknowledged item still belongs to Watching, so it keeps row 1. Its status changes and
    // the snooze end is cleared, and there is nothing to undo by putting it back.
    const auto acknowledged = runTask(watching.acknowledge(watching.state().items.at(1)));
    EXPECT_FALSE(acknowledged.undoable);
    EXPECT_EQ(acknowledged.index, 1);
    EXPECT_EQ(ulidsOf(watching), (Ulids{"W1", "W2", "W3"}));
    EXPECT_EQ(watching.state().items[1].status, ItemStatus::acknowledged);
    EXPECT_EQ(watching.state().items[1].snoozedUntil, std::nullopt);

    // The task is held back so that the state can be checked before the answer. Until then the end
    // of the snooze is computed from the local clock: kNow plus 72 hours.
    auto snoozing = watching.snooze(watching.state().items.at(0), 72, "3 days");
    EXPECT_EQ(watching.state().items[0].status, ItemStatus::snoozed);
    EXPECT_EQ(watching.state().items[0].snoozedUntil, kNow + hours(72));
    const auto snoozed = runTask(std::move(snoozing));
    EXPECT_EQ(snoozed.message, "Snoozed for 3 days");
    EXPECT_FALSE(snoozed.undoable);
    EXPECT_EQ(ulidsOf(watching), (Ulids{"W1", "W2", "W3"}));
    // The server is sent the hours; the text "3 days" serves the message alone.
    EXPECT_EQ(server.http().requests("POST", "/api/v1/items/W1/snooze").at(0).json(), json({{"hours", 72}}));
}

TEST_F(FeedTest, AReplyInAnotherListReloadsThatListOnly) {
    addOpen({"A", "B"});
    // The server answers an acknowledge with the status resolved. The list to reload follows from
    // the status in the reply, not from the action asked for, so Resolved is loaded again and
    // Watching keeps its one request.
    server.http().on("POST", "/api/v1/items/B/acknowledge",
                     Reply::json(200, {{"data", {{"ulid", "B"}, {"status", "resolved"}}}}));
    auto& needs = feeds->feed(FeedList::needsAction);
    auto& watching = feeds->feed(FeedList::watching);
    auto& resolved = feeds->feed(FeedList::resolved);
    for (auto* n : {&needs, &watching, &resolved}) settle(*n);

    runTask(needs.acknowledge(needs.state().items.at(1)));
    for (auto* n : {&needs, &watching, &resolved}) settle(*n);
    EXPECT_EQ(ulidsOf(needs), Ulids{"A"});
    EXPECT_EQ(feedRequests(server, "resolved"), 2u);
    EXPECT_EQ(feedRequests(server, "watching"), 1u);
}

TEST_F(FeedTest, AnActionOnAnItemNotInTheListPutsItOnTop) {
    server.addItem({{"ulid", "W"}, {"status", "acknowledged"}});
    server.addItem({{"ulid", "X"}});
    auto& watching = feeds->feed(FeedList::watching);
    settle(watching);

    // An item that came from somewhere else: Watching has loaded W alone. The acknowledged X
    // belongs in this list, so it goes to index 0, ahead of W.
    Item x;
    x.ulid = "X";
    const auto outcome = runTask(watching.acknowledge(x));
    EXPECT_EQ(outcome.index, 0);
    EXPECT_EQ(ulidsOf(watching), (Ulids{"X", "W"}));
}

TEST_F(FeedTest, ARefusedActionRestoresTheListExactly) {
    struct Case {
        const char* name;
        Reply reply;
        // Empty if no HTTP answer arrived, as with the dropped connection.
        std::optional<int> status;
    };
    const std::vector<Case> cases{
        {"refused", Reply::json(422, {{"message", "Cannot acknowledge a draft."}}), 422},
        {"no answer", Reply::drop(), std::nullopt},
    };
    addOpen({"A", "B", "C"});
    auto& needs = feeds->feed(FeedList::needsAction);
    auto& watching = feeds->feed(FeedList::watching);
    settle(needs);
    settle(watching);
    // Copies of the items and of the raw cache text. Both cases must end at exactly this state,
    // which also lets the second one start from it.
    const auto before = needs.state().items;
    const auto entry = prefs->getString("radar.cache.feed.needs_action");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.http().on("POST", "/api/v1/items/B/acknowledge", c.reply);
        auto action = needs.acknowledge(before.at(1));
        // The item is gone although the server will refuse, so the failure below has something to
        // restore.
        EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "C"}));
        // Runs the task to its end and returns the failure, so the loop can go on after the error.
        const auto error = apiFailureOf(std::move(action));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), c.status);
        // Compares entire items and not just ulids: a restored B with a changed status would fail.
        EXPECT_EQ(needs.state().items, before);
        EXPECT_EQ(prefs->getString("radar.cache.feed.needs_action"), entry);
    }
    settle(watching);
    // A refused action changed nothing on the server, so Watching has its first load and no
    // reload.
    EXPECT_EQ(feedRequests(server, "watching"), 1u);
}

TEST_F(FeedTest, UndoPutsTheItemBackWhereItWas) {
    addOpen({"A", "B", "C"});
    auto& needs = feeds->feed(FeedList::needsAction);
    auto& watching = feeds->feed(FeedList::watching);
    settle(needs);
    settle(watching);

    // B is taken from index 1, and the undo below uses that index to put it between A and C again.
    const auto outcome = runTask(needs.acknowledge(needs.state().items.at(1)));
    settle(watching);
    EXPECT_EQ(ulidsOf(watching), Ulids{"B"});
    runTask(needs.undo(outcome));
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "B", "C"}));
    // The status is restored too, not just the position.
    EXPECT_EQ(needs.state().items[1].status, ItemStatus::open);
    EXPECT_EQ(server.item("B")->value("status", ""), "open");
    EXPECT_EQ(ulidsOf(cache->read(FeedList::needsAction)->items), (Ulids{"A", "B", "C"}));
    // The undo moves the item out of Watching on the server, so that list is loaded again and
    // comes back empty.
    settle(watching);
    EXPECT_TRUE(watching.state().items.empty());

    // The list got shorter meanwhile: the item goes to the end.
    const auto lastOne = runTask(needs.acknowledge(needs.state().items.at(2)));
    // C was taken from index 2 and now A leaves as well, so just B remains. Index 2 lies past the
    // end of a list of one, and the undo places C at index 1.
    runTask(needs.acknowledge(needs.state().items.at(0)));
    runTask(needs.undo(lastOne));
    EXPECT_EQ(ulidsOf(needs), (Ulids{"B", "C"}));
}

TEST_F(FeedTest, AFailedUndoShowsTheServersListAndThrows) {
    addOpen({"A", "B", "C"});
    auto& needs = feeds->feed(FeedList::needsAction);
    settle(needs);
    const auto outcome = runTask(needs.acknowledge(needs.state().items.at(1)));
    const auto loads = feedRequests(server, "needs_action");

    // Set after the acknowledge has succeeded, so it is the undo that is refused and B stays
    // acknowledged on the server.
    server.refuseActions(409, "Already resolved.");
    // With the undo refused, neither putting B back nor leaving the list alone is known to be
    // right. The notifier loads the first page before the error reaches the caller, so one more
    // request is counted, and loading is already false without a settle.
    const auto error = apiFailureOf(needs.undo(outcome));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Already resolved.");
    EXPECT_EQ(feedRequests(server, "needs_action"), loads + 1);
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "C"}));
    EXPECT_FALSE(needs.state().loading);
}

TEST_F(FeedTest, MarkAllSeenAndItsUndoReloadEveryExistingList) {
    addOpen({"A", "B"});
    auto& needs = feeds->feed(FeedList::needsAction);
    FeedNotifier& needsNew = feeds->newFeed(FeedList::needsAction);
    settle(needs);
    settle(needsNew);
    EXPECT_EQ(ulidsOf(needsNew), (Ulids{"A", "B"}));

    // This goes to the server directly and no notifier hears of it, so the caller has to refresh
    // the feeds afterwards, here and again after the undo.
    const auto result = runTask(api->markAllSeen());
    feeds->refreshAllFeeds();
    settle(needs);
    settle(needsNew);
    EXPECT_TRUE(needsNew.state().items.empty());
    // Seen, they left Needs action.
    EXPECT_TRUE(needs.state().items.empty());

    // The batch from the first answer tells the server which marking to take back.
    runTask(api->undoMarkAll(result.batch));
    feeds->refreshAllFeeds();
    settle(needs);
    settle(needsNew);
    EXPECT_EQ(ulidsOf(needsNew), (Ulids{"A", "B"}));
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "B"}));
    EXPECT_TRUE(needs.state().items.at(0).unread);
    // Refreshing all feeds covers the ones that exist; it does not build Watching.
    EXPECT_EQ(feeds->existing(FeedFilter::all, FeedList::watching), nullptr);
}

TEST_F(FeedTest, AFailedFirstPageKeepsTheCachedList) {
    runTask(cache->write(FeedList::needsAction, {cachedItem("OLD")}, std::nullopt, kEarlier));
    server.http().on("GET", "/api/v1/feed", Reply::json(500, json::object()));
    auto& needs = feeds->feed(FeedList::needsAction);
    settle(needs);
    EXPECT_EQ(ulidsOf(needs), Ulids{"OLD"});
    // The time belongs to the items shown. Since those are still the cached ones, it must not move
    // to the time of the failed load.
    EXPECT_EQ(needs.state().updatedAt, kEarlier);
    ASSERT_TRUE(needs.state().error);
    // The body has no message, so the text is made from the status code. Compare the 503 above,
    // where the server's own message is used.
    EXPECT_EQ(needs.state().error->message(), "Request failed (500).");

    // An empty page is a valid result: it replaces the cached list and clears the error, whereas a
    // failure keeps the list.
    server.http().on("GET", "/api/v1/feed", Reply::json(200, {{"data", json::array()}}));
    runTask(needs.refresh());
    EXPECT_FALSE(needs.state().error);
    EXPECT_TRUE(needs.state().items.empty());
}

TEST_F(FeedTest, APageWithoutCountsKeepsThePreviousCounts) {
    addOpen({"A"});
    auto& needs = feeds->feed(FeedList::needsAction);
    settle(needs);
    EXPECT_EQ(needs.state().counts, (FeedCounts{1, 1}));
    server.http().on("GET", "/api/v1/feed", Reply::json(200, {{"data", json::array()}}));
    runTask(needs.refresh());
    // Counts change only when a page brings them, so they can disagree with the items: here the
    // list is empty and the counts are still 1 and 1.
    EXPECT_EQ(needs.state().counts, (FeedCounts{1, 1}));
}

TEST_F(FeedTest, MarkSeenLocallyChangesOnlyAnUnreadItemAndWritesNothing) {
    addOpen({"A"});
    auto& needs = feeds->feed(FeedList::needsAction);
    settle(needs);
    const auto entry = prefs->getString("radar.cache.feed.needs_action");
    const auto sent = server.http().requestCount();
    // Connected after the load has settled, so it counts just the signals of the calls below.
    QSignalSpy spy(&needs, &FeedNotifier::changed);

    needs.markSeenLocally("A");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(needs.state().items.at(0).unread);
    // A is already seen and MISSING is not in the list. Neither call may send a signal, which
    // would make the views update for nothing.
    needs.markSeenLocally("A");
    needs.markSeenLocally("MISSING");
    EXPECT_EQ(spy.count(), 1);
    // The mark lives in memory: the cache still holds A as unread, and a later load decides again.
    EXPECT_EQ(prefs->getString("radar.cache.feed.needs_action"), entry);
    EXPECT_EQ(server.http().requestCount(), sent);
}

// What a view of the feed receives: each change of the list arrives as its own row signals,
// a further page as one insert, and the rows always equal the feed's items.
TEST_F(FeedTest, TheRowsFollowEachChangeWithSingleRowSignals) {
    // Five items at three per page leave D and E for the next page, which must arrive as one
    // range.
    server.setPageSize(3);
    addOpen({"A", "B", "C", "D", "E"});
    auto& needs = feeds->feed(FeedList::needsAction);
    FeedListModel rows([this] { return now; });
    // The model does not watch the feed by itself; this connection hands it the feed after each
    // change. The direct call below shows the state from before the first signal.
    QObject::connect(&needs, &FeedNotifier::changed, &rows, [&] { rows.show(needs); });
    rows.show(needs);
    settle(needs);
    ASSERT_EQ(ulidsOf(rows.items()), (Ulids{"A", "B", "C"}));

    // The recorders are connected once the first page is in place, so its inserts are not part of
    // the first step.
    std::vector<std::string> seen;
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, &rows, [&](const QModelIndex&, int first, int last) {
        seen.push_back("-" + std::to_string(first) + ":" + std::to_string(last));
    });
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, &rows, [&](const QModelIndex&, int first, int last) {
        seen.push_back("+" + std::to_string(first) + ":" + std::to_string(last));
    });
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, &rows, [&](const QModelIndex& from, const QModelIndex& to) {
        seen.push_back("~" + std::to_string(from.row()) + ":" + std::to_string(to.row()));
    });
    QObject::connect(&rows, &QAbstractItemModel::rowsMoved, &rows, [&] { seen.push_back("moved"); });
    QObject::connect(&rows, &QAbstractItemModel::modelReset, &rows, [&] { seen.push_back("reset"); });
    // Clears the record, acts, then compares both the signals and the resulting rows, since
    // correct signals with wrong items would still mislead a view. The steps build on each other:
    // A to E are shown from the first one on. The final reload brings the page A, B, C, so E
    // leaves at 4, then D at 3, and B changes at 1.
    const auto step = [&](const char* what, auto&& act, std::vector<std::string> wanted) {
        SCOPED_TRACE(what);
        seen.clear();
        act();
        EXPECT_EQ(seen, wanted);
        EXPECT_EQ(rows.items(), needs.state().items);
    };

    step("next page", [&] { runTask(needs.loadMore()); }, {"+3:4"});
    step("seen here", [&] { needs.markSeenLocally("B"); }, {"~1:1"});
    // Declared outside the steps because the undo needs what the acknowledge returned.
    SwipeOutcome outcome;
    // Row 3 is D. It leaves as one removal, and the undo returns it as one insert at the same row.
    step("acknowledged", [&] { outcome = runTask(needs.acknowledge(needs.state().items.at(3))); }, {"-3:3"});
    step("undone", [&] { runTask(needs.undo(outcome)); }, {"+3:3"});
    // A refused action puts the list back as it was: the rows follow that too.
    server.http().on("POST", "/api/v1/items/A/acknowledge", Reply::json(422, {{"message", "No."}}));
    // The refusal gives two signals: A leaves when the action starts and comes back at 0 when the
    // answer arrives.
    step("refused", [&] { EXPECT_TRUE(apiFailureOf(needs.acknowledge(needs.state().items.at(0)))); }, {"-0:0", "+0:0"});
    // A fresh first page is compared by ulid: the rows it keeps stay (B is unread again on
    // the server), never a reset.
    step("reloaded", [&] { runTask(needs.refresh()); }, {"-4:4", "-3:3", "~1:1"});
}

TEST_F(FeedTest, TheCacheSurvivesARestartWithTheNetworkDown) {
    addOpen({"A", "B"});
    settle(feeds->feed(FeedList::needsAction));
    settle(feeds->newFeed(FeedList::needsAction));
    // Ends the first run before the file is opened again. The teardown returns early when there
    // are no feeds left.
    feeds.reset();

    // A later run: the preferences file read again, and nobody answering.
    std::string deadBase;
    {
        // Started just to obtain an address and gone at the end of the block, so that connections
        // to it fail.
        FakeRadarServer gone;
        deadBase = gone.baseUrl();
    }
    Prefs reopened(dir.file("prefs.json"));
    FeedCache offlineCache(reopened, "radar.");
    auto tokens = std::make_shared<radar_test::MemoryTokenStore>();
    // The second run carries on the first one's session, as a restart of the program would.
    tokens->session = client->tokens->session;
    ApiClient offlineClient(tokens, nullptr, deadBase);
    RadarApi offlineApi(offlineClient);
    // Declared after the client, api and cache it uses, so it is destroyed before them.
    Feeds offline(offlineApi, offlineCache, [this] { return now; });

    auto& needs = offline.feed(FeedList::needsAction);
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "B"}));
    // The time of the first run's load, read from the cache entry, before this run has heard from
    // anyone.
    EXPECT_EQ(needs.state().updatedAt, kNow);
    settle(needs);
    EXPECT_EQ(ulidsOf(needs), (Ulids{"A", "B"}));
    ASSERT_TRUE(needs.state().error);
    // No status code, because no HTTP answer came. That is how an unreachable server differs from
    // one that refuses.
    EXPECT_EQ(needs.state().error->statusCode(), std::nullopt);

    // This list was loaded in the first run as well, but the new-only filter is not cached, so
    // offline it starts empty.
    auto& fresh = offline.newFeed(FeedList::needsAction);
    EXPECT_TRUE(fresh.state().items.empty());
    // The fixture's teardown does not know these feeds, so their load has to end here, before they
    // go out of scope.
    settle(fresh);
}

// Answers of a build that was replaced arrive late: they must not overwrite the list
// the new build loaded, nor may a late refusal restore the old build's items.
TEST(FeedRebuild, LateAnswersOfAnEarlierBuildAreDropped) {
    testkit::TempDir dir;
    Prefs prefs(dir.file("prefs.json"));
    FeedCache cache(prefs, "");
    // Holds requests until the test answers them by number, counted from 0 in the order sent, so
    // the answers can arrive in any order.
    auto transport = std::make_shared<radar_test::ScriptedTransport>();
    auto tokens = std::make_shared<radar_test::MemoryTokenStore>();
    tokens->session = StoredSession{"t", "r", {"U", "", ""}};
    ApiClient client(tokens, std::make_shared<platform::http::HttpClient>(platform::http::BaseOptions{}, transport),
                     "http://127.0.0.1:9/api/v1");
    RadarApi api(client);
    Feeds feeds(api, cache, [] { return kNow; });
    const auto page = [](std::initializer_list<const char*> ulids) {
        Json data = Json::array();
        for (const char* ulid : ulids) data.push_back({{"ulid", ulid}, {"status", "open"}});
        return Json{{"data", data}};
    };

    auto& needs = feeds.feed(FeedList::needsAction);
    // The first build's request must be out before the rebuild. Otherwise it might not be sent at
    // all, and the numbers used below would not fit.
    ASSERT_TRUE(waitUntil([&] { return transport->count() == 1; }));  // first build's reload
    // Rebuilds the list inside the same notifier, so the reference needs stays valid throughout.
    feeds.invalidate(FeedFilter::all, FeedList::needsAction);
    ASSERT_TRUE(waitUntil([&] { return transport->count() == 2; }));  // second build's reload
    // The newer request is answered first. The answer takes effect within the call, as the check
    // below does not wait.
    transport->answer(1, 200, page({"NEW1", "NEW2"}));
    EXPECT_EQ(ulidsOf(needs), (Ulids{"NEW1", "NEW2"}));
    // Request 0 belongs to the replaced build. Its page must change neither the items nor the
    // loading flag nor the cache, or OLD would be shown at the next start.
    transport->answer(0, 200, page({"OLD"}));
    EXPECT_EQ(ulidsOf(needs), (Ulids{"NEW1", "NEW2"}));
    EXPECT_FALSE(needs.state().loading);
    EXPECT_EQ(ulidsOf(cache.read(FeedList::needsAction)->items), (Ulids{"NEW1", "NEW2"}));

    auto action = needs.acknowledge(needs.state().items.at(0));
    // Checked without waiting: the action sends its request at once, as number 2, while reloads
    // are scheduled and have to be waited for.
    ASSERT_EQ(transport->count(), 3u);
    EXPECT_EQ(transport->request(2).path, "/items/NEW1/acknowledge");
    // Replaces the build while the acknowledge is still open; its reload becomes request 3.
    feeds.invalidate(FeedFilter::all, FeedList::needsAction);
    ASSERT_TRUE(waitUntil([&] { return transport->count() == 4; }));
    transport->answer(3, 200, page({"NEW2", "NEW3"}));
    // Refused after the new page is in. Restoring what the action saw at its start would bring
    // back NEW1 and NEW2 over the newer NEW2 and NEW3.
    transport->answer(2, 500, Json::object());
    // Only the restore is dropped: the caller still gets the error with its status 500.
    const auto error = apiFailureOf(std::move(action));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 500);
    EXPECT_EQ(ulidsOf(needs), (Ulids{"NEW2", "NEW3"}));
}
