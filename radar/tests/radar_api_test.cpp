// The radar server's endpoints as RadarApi sends and reads them.

#include <algorithm>

#include <gtest/gtest.h>

#include "radar/data/push_service.h"
#include "radar/data/radar_api.h"
#include "radar_test_support.h"

using namespace std::chrono_literals;
using namespace radar;
using nlohmann::json;
using radar_test::apiFailureOf;
using radar_test::Client;
using testkit::FakeRadarServer;
using testkit::Reply;
using testkit::runTask;
using Params = std::vector<std::pair<std::string, std::string>>;

namespace {

// The recorded parameters come sorted by name; the raw query shows the sent order.
Params sorted(Params params) {
    // Works on a copy, so the recorded request keeps its order. Pairs compare by name first and by
    // value second.
    std::sort(params.begin(), params.end());
    return params;
}

}  // namespace

TEST(RadarApiEndpoints, FeedSendsItsQueryRulesAndPagesWithTheCursor) {
    FakeRadarServer server;
    // Three open items at two per page give A and B with cursor c2, then C with no cursor.
    server.setPageSize(2);
    for (const char* ulid : {"A", "B", "C"}) server.addItem({{"ulid", ulid}});
    // Acknowledged, so it belongs to the watching list and not to needs action. It is already seen
    // too, which is why the request for new watching items below comes back empty.
    server.addItem({{"ulid", "W"}, {"status", "acknowledged"}, {"unread", false}});
    Client client(server);
    RadarApi api(client.api);

    const auto first = runTask(api.feed(FeedList::needsAction, FeedFilter::all));
    ASSERT_EQ(first.items.size(), 2u);
    EXPECT_EQ(first.nextCursor, "c2");
    // The counts cover the whole list, not the page: three items although only two were sent.
    EXPECT_EQ(first.counts, (FeedCounts{3, 3}));
    const auto second = runTask(api.feed(FeedList::needsAction, FeedFilter::all, "c2"));
    ASSERT_EQ(second.items.size(), 1u);
    EXPECT_EQ(second.items[0].ulid, "C");
    EXPECT_EQ(second.nextCursor, std::nullopt);
    EXPECT_TRUE(runTask(api.feed(FeedList::watching, FeedFilter::newOnly)).items.empty());

    const auto sent = server.http().requests("GET", "/api/v1/feed");
    ASSERT_EQ(sent.size(), 3u);
    // The all filter is expressed by sending no filter, and a first page sends no cursor.
    EXPECT_EQ(sent[0].params, (Params{{"list", "needs_action"}}));
    EXPECT_EQ(sorted(sent[1].params), (Params{{"cursor", "c2"}, {"list", "needs_action"}}));
    EXPECT_EQ(sorted(sent[2].params), (Params{{"filter", "new"}, {"list", "watching"}}));

    // Cleared so that at(0) below is the request made next and not the first one of the test.
    server.http().clearRequests();
    runTask(api.feed(FeedList::watching, FeedFilter::newOnly, "c2"));
    EXPECT_EQ(server.http().requests().at(0).query, "list=watching&filter=new&cursor=c2");
}

TEST(RadarApiEndpoints, IdentifiersGoIntoThePathAsOneEncodedSegment) {
    FakeRadarServer server;
    // Each part would change the address if it were sent as it is: a slash adds a segment, a
    // question mark starts the query, a hash starts the fragment and %20 would decode to a space.
    // The percent sign is therefore encoded as well, and %20 travels as %2520.
    const std::string odd = "../x/y?z#w%20";
    server.addItem({{"ulid", odd}});
    Client client(server);
    RadarApi api(client.api);

    // The same ulid coming back shows that the server decodes the segment to exactly what was
    // passed in.
    EXPECT_EQ(runTask(api.item(odd)).item.ulid, odd);
    const auto acknowledged = runTask(api.acknowledge(odd));
    ASSERT_TRUE(acknowledged);
    EXPECT_EQ(acknowledged->status, ItemStatus::acknowledged);
    runTask(api.unregisterDevice("tok/en?"));

    const auto sent = server.http().requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].rawPath, "/api/v1/items/..%2Fx%2Fy%3Fz%23w%2520");
    EXPECT_EQ(sent[1].rawPath, "/api/v1/items/..%2Fx%2Fy%3Fz%23w%2520/acknowledge");
    EXPECT_EQ(sent[2].method, "DELETE");
    EXPECT_EQ(sent[2].rawPath, "/api/v1/devices/tok%2Fen%3F");
}

TEST(RadarApiEndpoints, ItemActionsSendTheirBodiesAndChangeTheItem) {
    FakeRadarServer server;
    server.addItem({{"ulid", "A"}});
    Client client(server);
    RadarApi api(client.api);

    const auto snoozed = runTask(api.snooze("A", 72));
    ASSERT_TRUE(snoozed);
    EXPECT_EQ(snoozed->status, ItemStatus::snoozed);
    EXPECT_TRUE(snoozed->snoozedUntil);
    EXPECT_EQ(runTask(api.reopen("A"))->status, ItemStatus::open);
    EXPECT_FALSE(runTask(api.markSeen("A"))->unread);

    const auto sent = server.http().requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].json(), json({{"hours", 72}}));
    EXPECT_EQ(sent[1].path, "/api/v1/items/A/reopen");
    // Actions without parameters still send an empty JSON object, not an empty body.
    EXPECT_EQ(sent[1].json(), json::object());
    EXPECT_EQ(sent[2].path, "/api/v1/items/A/seen");

    // An unknown item fails the call. A result of none is kept for replies that succeed but carry
    // no item.
    const auto missing = apiFailureOf(api.acknowledge("NOPE"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->statusCode(), 404);
    EXPECT_EQ(missing->message(), "No such item.");
}

TEST(RadarApiEndpoints, ActionRepliesGiveTheItemOnlyWhenTheyCarryOne) {
    struct Case {
        const char* name;
        Reply reply;
        // None means the call succeeds and returns no item.
        std::optional<std::string> ulid;
    };
    // An object under data is used first; when data is something else the outer object is tried,
    // which gives Z. A ulid of 5 does not count as an item here, although Item::fromJson alone
    // would read it as "5".
    const std::vector<Case> cases{
        {"wrapped in data", Reply::json(200, {{"data", {{"ulid", "X"}, {"status", "acknowledged"}}}}), "X"},
        {"bare item", Reply::json(200, {{"ulid", "Y"}}), "Y"},
        {"data not an object", Reply::json(200, {{"data", "x"}, {"ulid", "Z"}}), "Z"},
        {"no item", Reply::json(200, {{"ok", true}}), std::nullopt},
        {"ulid not a text", Reply::json(200, {{"data", {{"ulid", 5}}}}), std::nullopt},
        {"empty body", Reply::text(200, ""), std::nullopt},
        {"a list", Reply::json(200, json::array({{{"ulid", "Q"}}})), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRadarServer server;
        // Item A is never added to this server; the fixed reply answers whatever the fake would
        // have said.
        server.http().on("POST", "/api/v1/items/A/acknowledge", c.reply);
        Client client(server);
        // The temporary RadarApi lives until the end of this statement, so runTask can finish the
        // call before it goes away.
        const auto item = runTask(RadarApi(client.api).acknowledge("A"));
        EXPECT_EQ(item ? std::optional(item->ulid) : std::nullopt, c.ulid);
        // An empty optional is unequal to any text, so rows that expect no item do not reach the
        // dereference.
        if (c.ulid == "X") {
            EXPECT_EQ(item->status, ItemStatus::acknowledged);
        }
    }
}

TEST(RadarApiEndpoints, MarkAllSeenWithPreviewAndUndo) {
    FakeRadarServer server;
    server.addItem({{"ulid", "A"}});
    // Unread but not open. The preview therefore counts A and B as 2 while only A needs action; C
    // is already seen and is left out.
    server.addItem({{"ulid", "B"}, {"status", "acknowledged"}});
    server.addItem({{"ulid", "C"}, {"unread", false}});
    Client client(server);
    RadarApi api(client.api);

    const auto preview = runTask(api.markAllPreview());
    EXPECT_EQ(preview.count, 2);
    EXPECT_EQ(preview.needsAction, 1);
    const auto result = runTask(api.markAllSeen());
    EXPECT_EQ(result.count, 2);
    // The fallback is the opposite of what is expected, here and after the undo, so a missing
    // unread key would fail the check and not pass by accident.
    EXPECT_FALSE(server.item("A")->value("unread", true));
    // Undo needs the batch from the marking call, and its result is how many items were restored.
    EXPECT_EQ(runTask(api.undoMarkAll(result.batch)), 2);
    EXPECT_TRUE(server.item("A")->value("unread", false));
    EXPECT_EQ(server.http().requests("POST", "/api/v1/feed/mark-all-seen/undo").at(0).json(),
              json({{"batch", result.batch}}));

    struct Case {
        const char* name;
        Reply reply;
        std::int64_t restored;
    };
    // Only a JSON number counts: 3.0 gives 3, but the text "3" gives 0, stricter than the counts
    // on a feed page. An empty body also gives 0 and does not fail.
    const std::vector<Case> cases{
        {"text count", Reply::json(200, {{"restored", "3"}}), 0},
        {"real count", Reply::json(200, {{"restored", 3.0}}), 3},
        {"no body", Reply::text(200, ""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the row before, so one server is enough for the whole table.
        server.http().on("POST", "/api/v1/feed/mark-all-seen/undo", c.reply);
        EXPECT_EQ(runTask(api.undoMarkAll("b")), c.restored);
    }
}

TEST(RadarApiEndpoints, DigestSourcesSettingsAndDevices) {
    FakeRadarServer server;
    server.addItem({{"ulid", "A"}, {"level", "critical"}});
    // The 7 is not an object and is skipped, leaving two sources. "paused" is not a known status
    // and reads as error.
    server.setSources(json::array({{{"name", "NVD"}, {"status", "ok"}}, 7, {{"name", "OSV"}, {"status", "paused"}}}));
    Client client(server);
    RadarApi api(client.api);

    const auto digestJson = runTask(api.digestJson("weekly"));
    EXPECT_EQ(server.http().requests().back().param("period"), "weekly");
    // digestJson hands over the server's JSON unread, and turning it into a Digest is a separate
    // step for the caller.
    const auto digest = Digest::fromJson(digestJson);
    ASSERT_EQ(digest.sections.size(), 1u);
    EXPECT_EQ(digest.sections[0].level, Level::critical);
    EXPECT_EQ(digest.sections[0].items.at(0).ulid, "A");

    const auto sources = runTask(api.sources());
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].status, SourceStatus::ok);
    EXPECT_EQ(sources[1].name, "OSV");
    EXPECT_EQ(sources[1].status, SourceStatus::error);

    EXPECT_EQ(runTask(api.settings()), (RadarSettings{std::nullopt, std::nullopt, "UTC", 10}));
    const RadarSettings wanted{"22:00", "07:00", "Europe/Oslo", 4};
    // The settings returned are the ones in the server's answer when there is one.
    EXPECT_EQ(runTask(api.saveSettings(wanted)), wanted);
    EXPECT_EQ(server.http().requests("PUT", "/api/v1/settings").at(0).body,
              R"({"quiet_start":"22:00","quiet_end":"07:00","timezone":"Europe/Oslo","daily_cap":4})");
    EXPECT_EQ(server.settings()["daily_cap"], 4);

    server.http().on("PUT", "/api/v1/settings", Reply::text(200, ""));
    // A cap of 9 differs from the default 10 and from the 4 saved above, so getting it back shows
    // that an empty answer returns the settings that were sent.
    const RadarSettings unanswered{std::nullopt, std::nullopt, "UTC", 9};
    EXPECT_EQ(runTask(api.saveSettings(unanswered)), unanswered);

    runTask(api.registerDevice("tok-1"));
    EXPECT_EQ(server.http().requests("POST", "/api/v1/devices").at(0).json(),
              json({{"fcm_token", "tok-1"}, {"platform", "android"}}));
    EXPECT_EQ(server.devices(), std::set<std::string>{"tok-1"});
    runTask(api.unregisterDevice("tok-1"));
    EXPECT_TRUE(server.devices().empty());

    // Without a push service the token is none, and asking for it does not fail.
    EXPECT_EQ(runTask(NoPushService().token()), std::nullopt);
}

TEST(RadarApiEndpoints, SourcesAcceptABareListAndIgnoreAnythingElse) {
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> names;
    };
    // The list may stand alone or under data, and entries that are not objects are dropped. A
    // single object under data is not taken as a list of one: it gives no sources, as an empty
    // body does, and neither fails the call.
    const std::vector<Case> cases{
        {"bare list", Reply::json(200, json::array({{{"name", "A"}}, "x"})), {"A"}},
        {"data wrapper", Reply::json(200, {{"data", json::array({{{"name", "A"}}, 7})}}), {"A"}},
        {"object without a list", Reply::json(200, {{"data", {{"name", "A"}}}}), {}},
        {"no body", Reply::text(200, ""), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRadarServer server;
        server.http().on("GET", "/api/v1/sources", c.reply);
        Client client(server);
        std::vector<std::string> names;
        for (const auto& source : runTask(RadarApi(client.api).sources())) names.push_back(source.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(RadarApiEndpoints, UnreadableAnswersFailTheCall) {
    struct Case {
        const char* name;
        std::string path;
        Reply reply;
        // Wraps the endpoint so that rows can call methods with different result types. The api is
        // taken by reference and must outlive the task.
        std::function<QCoro::Task<>(RadarApi&)> call;
    };
    // Two rows have the wrong outer shape, a list and a plain text. The other two are well-formed
    // JSON with a single mistyped field, where the reader's FormatError has to reach the caller as
    // an API failure.
    const std::vector<Case> cases{
        {"feed as a list", "/api/v1/feed", Reply::json(200, json::array()),
         [](RadarApi& api) -> QCoro::Task<> { co_await api.feed(FeedList::needsAction); }},
        {"feed item with a numeric fixed version", "/api/v1/feed",
         Reply::json(200, {{"data", {{{"ulid", "A"}, {"affected", {{{"fixed_version", 2}}}}}}}}),
         [](RadarApi& api) -> QCoro::Task<> { co_await api.feed(FeedList::needsAction); }},
        {"settings with a text cap", "/api/v1/settings", Reply::json(200, {{"daily_cap", "10"}}),
         [](RadarApi& api) -> QCoro::Task<> { co_await api.settings(); }},
        {"digest as text", "/api/v1/digest", Reply::text(200, "soon"),
         [](RadarApi& api) -> QCoro::Task<> { co_await api.digestJson("daily"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRadarServer server;
        server.http().on("*", c.path, c.reply);
        Client client(server);
        RadarApi api(client.api);
        const auto error = apiFailureOf(c.call(api));
        ASSERT_TRUE(error);
        // The server did answer, so the failure keeps its 200; only reading the body went wrong.
        // The offline case below has no status at all.
        EXPECT_EQ(error->statusCode(), 200);
    }
}

TEST(RadarApiEndpoints, NoAnswerIsTheOfflineException) {
    std::string base;
    {
        // Exists only to get an address. The server is destroyed at the end of the block, so
        // nothing answers there when the client calls.
        FakeRadarServer gone;
        base = gone.baseUrl();
    }
    auto tokens = std::make_shared<radar_test::MemoryTokenStore>();
    ApiClient client(tokens, nullptr, base);
    const auto error = apiFailureOf(RadarApi(client).feed(FeedList::needsAction));
    ASSERT_TRUE(error);
    // No reply arrived, so there is no status code, and that tells being offline apart from an
    // answer that could not be read.
    EXPECT_EQ(error->statusCode(), std::nullopt);
    EXPECT_EQ(error->message(), "No connection. Showing what was saved on this device.");
}
