// The Needs action badge follows the list's triple and only its triple.

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "radar/features/feed/feeds.h"
#include "radar/features/home/home_shell_model.h"
#include "radar_test_support.h"
#include "testkit/temp_dir.h"

using namespace radar;
using nlohmann::json;
using testkit::Reply;
using testkit::waitUntil;

namespace {

// Runs a HomeShellModel on top of a real Feeds object and a fake HTTP server, and checks the badge
// text and how often it signals. page builds a feed reply of n items and leaves counts out when
// needsAction is none, so the badge must then come from the loaded rows. The test swaps the
// server's reply before each refresh, taking the same feed and shell from no counts to 7 and then
// to zero.
json page(int n, bool more, std::optional<int> needsAction) {
    json items = json::array();
    for (int i = 0; i < n; ++i) {
        char ulid[27];
        std::snprintf(ulid, sizeof ulid, "01HITEM%019d", i);
        items.push_back({{"ulid", ulid}, {"title", "t"}, {"level", "fyi"}, {"status", "open"}});
    }
    json body = {{"data", items}, {"next_cursor", more ? json("c2") : json(nullptr)}};
    if (needsAction) body["counts"] = {{"needs_action", *needsAction}, {"list_unread", 0}};
    return body;
}

TEST(HomeShellModel, BadgeFromTheTriple) {
    testkit::FakeRadarServer server;
    radar_test::Client client(server);
    testkit::TempDir dir;
    platform::prefs::Prefs prefs(dir.file("prefs.json"));
    RadarApi api(client.api);
    FeedCache cache(prefs, "radar.");

    server.http().on("GET", "/api/v1/feed", Reply::json(200, page(20, true, std::nullopt)));
    Feeds feeds(api, cache);
    auto& feed = feeds.feed(FeedList::needsAction);
    HomeShellModel shell(feed);
    EXPECT_EQ(shell.badge(), "");  // nothing loaded yet
    ASSERT_TRUE(waitUntil([&] { return !feed.state().loading && feed.state().updatedAt; }));
    // No counts were sent, so 20 loaded items plus a next cursor give "20+".
    EXPECT_EQ(shell.badge(), "20+");

    // Attached after the first load, so the spies count only the signals of the refresh.
    QSignalSpy badge(&shell, &HomeShellModel::badgeChanged);
    QSignalSpy listChanged(&feed, &FeedNotifier::changed);
    server.http().on("GET", "/api/v1/feed", Reply::json(200, page(20, true, 7)));
    testkit::runTask(feed.refresh());
    EXPECT_EQ(shell.badge(), "7");
    EXPECT_GE(listChanged.count(), 2);  // loading on, then the answer
    EXPECT_EQ(badge.count(), 1);        // the loading flag alone does not touch the badge

    server.http().on("GET", "/api/v1/feed", Reply::json(200, page(3, false, 0)));
    testkit::runTask(feed.refresh());
    // A count of zero clears the badge even though three items are loaded.
    EXPECT_EQ(shell.badge(), "");
}

}  // namespace
