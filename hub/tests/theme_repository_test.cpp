/*
 * Checks where ThemeRepository::load gets its tokens: a cache up to ten minutes old, else the
 * server, else the stale cache, else the default document on disk, else the built-in values. The
 * fixture joins a key-value store, a fake server, a default document path and a clock the tests
 * can move. The light primary colour marks the source: blue for the cache, green for the server,
 * red for the default document. Only a usable answer is stored, as its text and its fetch time
 * together, and a bad answer must leave both entries alone.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <date/date.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/storage/kv_store.h"
#include "hub/src/theme/theme_repository.h"
#include "testkit/fake_server.h"
#include "testkit/hostile_server.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hub::Color;
using hub::HubTokens;
using hub::KvStore;
using hub::ThemeRepository;
using nlohmann::json;
using testkit::FakeServer;
using testkit::Reply;

namespace {

// A document whose light primary identifies where the tokens came from.
json documentWithPrimary(const std::string& primary) {
    // The light background is there because a document without it is refused. The radius of 10
    // differs from the built-in 18, so it too shows that the document was read.
    return {{"data",
             {{"tokens",
               {{"light", {{"primary", primary}, {"background", "#FAFAFA"}}},
                {"dark", {{"background", "#050505"}}},
                {"metrics", {{"radius", "10px"}}}}}}}};
}

Color primaryOf(const HubTokens& tokens) { return tokens.light.primary; }

// The microsecond precision makes %T print six decimals, so the fixture's clock gives
// 2025-03-30T10:00:00.000000Z, the same form the repository stores.
std::string iso(std::chrono::system_clock::time_point t) {
    return date::format("%FT%TZ", std::chrono::floor<std::chrono::microseconds>(t));
}

// A base URL where nothing listens.
std::string closedBaseUrl() {
    // The URL is read while the server is alive, and the inner scope then destroys it, so the port
    // it names has no listener left.
    std::string url;
    {
        FakeServer gone;
        url = gone.baseUrl();
    }
    return url + "/api/v1";
}

// Members are built in the order declared, and settings and defaultDocument both take their paths
// from dir, so dir must stay first. It is then also destroyed last, after the store that has its
// file there.
class ThemeRepositoryTest : public ::testing::Test {
protected:
    ThemeRepositoryTest() : settings(KvStore::open(dir.file("settings.json"))) {
        server.on("GET", "/api/v1/theme", Reply::json(200, documentWithPrimary("#00FF00")));
    }

    // The base URL includes the /api/v1 prefix, and the default is the fixture's server. The clock
    // callback reads now on each call, so a test moves time by changing that member; it holds
    // this, so it must not be called after the fixture is gone.
    std::unique_ptr<ThemeRepository> repository(std::optional<std::string> base = std::nullopt) {
        return std::make_unique<ThemeRepository>(settings, base.value_or(server.baseUrl() + "/api/v1"),
                                                 [this] { return now; }, defaultDocument);
    }

    // Writes both entries as a successful fetch would. A negative age puts the fetch time in the
    // future.
    void cacheFetchedAgo(std::chrono::seconds age, const std::string& primary = "#0000FF") {
        settings.set("theme.cache", documentWithPrimary(primary).dump());
        settings.set("theme.fetchedAt", iso(now - age));
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it.
    void writeDefaultDocument(const std::string& primary) {
        std::ofstream(defaultDocument) << documentWithPrimary(primary).dump();
    }

    HubTokens load(ThemeRepository& repo) { return testkit::runTask(repo.load()); }

    testkit::TempDir dir;
    KvStore settings;
    FakeServer server;
    // Only the path is set here; the file does not exist until a test writes it.
    fs::path defaultDocument = dir.file("theme-default.json");
    std::chrono::system_clock::time_point now = date::sys_days(date::year{2025} / 3 / 30) + 10h;
};

TEST_F(ThemeRepositoryTest, FreshCacheIsUsedWithoutARequestUpToTenMinutes) {
    auto repo = repository();
    // The limit is inclusive: 600 s is still fresh and 601 s below is not. At -3600 s the fetch
    // time lies an hour ahead of the clock, which also counts as fresh.
    for (auto age : {0s, 599s, 600s, -3600s}) {
        cacheFetchedAgo(age);
        EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0x0000FF)) << age.count();
    }
    EXPECT_EQ(server.requestCount(), 0u);

    cacheFetchedAgo(601s);
    EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0x00FF00));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ThemeRepositoryTest, UsableAnswerIsCachedWithItsFetchTime) {
    // An hour is past the limit, so the load has to ask the server although a cache exists.
    cacheFetchedAgo(3600s);
    auto repo = repository();
    const auto tokens = load(*repo);
    EXPECT_EQ(primaryOf(tokens), Color::rgb(0x00FF00));
    EXPECT_EQ(tokens.radius, 10);

    const auto requests = server.requests("GET", "/api/v1/theme");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    // The theme is asked for without credentials.
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);

    // The whole document, wrappers included, and the time in UTC; a reopened store has both.
    auto reopened = KvStore::open(settings.file());
    EXPECT_EQ(json::parse(reopened.getString("theme.cache").value()), documentWithPrimary("#00FF00"));
    EXPECT_EQ(reopened.getString("theme.fetchedAt"), "2025-03-30T10:00:00.000000Z");

    // Within the next ten minutes the cache answers.
    now += 5min;
    EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0x00FF00));
    EXPECT_EQ(server.requestCount(), 1u);
    // cached(true) returns tokens only while they are fresh, and parsing the stored text must give
    // the same tokens as the fetch did.
    EXPECT_EQ(repo->cached(true), tokens);
}

struct Failure {
    const char* name;
    std::function<void(FakeServer&)> script;  // null: the server is down
};

// Ways a fetch can fail: no connection, an error status, a body that is not JSON, and JSON that is
// not a usable theme. Each script sets the same route again, so the loops rely on the later reply
// taking the place of the earlier one.
const Failure kFailures[] = {
    {"down", nullptr},
    {"500", [](FakeServer& s) { s.on("GET", "/api/v1/theme", Reply::json(500, {{"message", "boom"}})); }},
    {"404", [](FakeServer& s) { s.on("GET", "/api/v1/theme", Reply::json(404, {{"message", "no"}})); }},
    {"bad JSON", [](FakeServer& s) { s.on("GET", "/api/v1/theme", Reply::text(200, "{\"light\": ", "application/json")); }},
    {"empty body", [](FakeServer& s) { s.on("GET", "/api/v1/theme", Reply::text(200, "")); }},
    {"no background", [](FakeServer& s) {
         s.on("GET", "/api/v1/theme", Reply::json(200, {{"light", {{"primary", "#000"}}}, {"dark", json::object()}}));
     }},
    {"token of the wrong type", [](FakeServer& s) {
         // One token of the wrong type refuses the whole document, though its primary and
         // background are fine.
         json d = documentWithPrimary("#00FF00");
         d["data"]["tokens"]["dark"]["card"] = 12;
         s.on("GET", "/api/v1/theme", Reply::json(200, d));
     }},
};

TEST_F(ThemeRepositoryTest, FailedFetchFallsBackToTheStaleCacheAndStoresNothing) {
    for (const auto& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        // Requests are counted per round, so those of the round before must go.
        server.clearRequests();
        // Calling an empty std::function throws, so the round for the server that is down skips
        // the script.
        if (failure.script) failure.script(server);
        cacheFetchedAgo(2h);
        const auto cacheBefore = settings.getString("theme.cache");
        const auto fetchedBefore = settings.getString("theme.fetchedAt");

        auto repo = repository(failure.script ? std::nullopt : std::optional(closedBaseUrl()));
        EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0x0000FF));
        // One request means a failure is not tried again within the load. With the server down the
        // repository points at another address, so this one sees none.
        EXPECT_EQ(server.requestCount(), failure.script ? 1u : 0u);
        // The fetch time stays old too; renewing it would make the stale cache pass as fresh for
        // ten more minutes.
        EXPECT_EQ(settings.getString("theme.cache"), cacheBefore);
        EXPECT_EQ(settings.getString("theme.fetchedAt"), fetchedBefore);
    }
}

TEST_F(ThemeRepositoryTest, WithoutACacheAFailureGivesTheDefaultDocumentElseTheBuiltIns) {
    for (const auto& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        if (failure.script) failure.script(server);
        auto repo = repository(failure.script ? std::nullopt : std::optional(closedBaseUrl()));

        // Written anew each round, because the second half of the round removes it to reach the
        // built-in values.
        writeDefaultDocument("#FF0000");
        EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0xFF0000));
        fs::remove(defaultDocument);
        EXPECT_EQ(load(*repo), HubTokens::builtIn());
        // Fallback tokens must not be stored, or later loads would take them for a fetched theme.
        EXPECT_EQ(settings.getString("theme.cache"), std::nullopt);
        EXPECT_EQ(settings.getString("theme.fetchedAt"), std::nullopt);
    }
}

TEST_F(ThemeRepositoryTest, UnreadableCacheEntriesCountAsAbsentOrStale) {
    // With no server to answer, a result can only come from the cache or, in red, from the default
    // document.
    auto repo = repository(closedBaseUrl());
    writeDefaultDocument("#FF0000");

    // A fetch time that does not parse makes the cache stale, not unusable.
    for (const char* fetchedAt : {"yesterday", "", "2025-03-30 10:00:00"}) {
        cacheFetchedAgo(0s);
        settings.set("theme.fetchedAt", fetchedAt);
        EXPECT_EQ(repo->cached(true), std::nullopt) << fetchedAt;
        // Blue shows the order of the fallbacks: the fetch fails, and the stale cache still goes
        // before the default document.
        EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0x0000FF)) << fetchedAt;
    }
    cacheFetchedAgo(0s);
    settings.set("theme.fetchedAt", std::nullopt);
    EXPECT_EQ(repo->cached(true), std::nullopt);
    EXPECT_TRUE(repo->cached(false));

    // A cache that no longer parses is ignored even when fresh.
    for (const char* text : {"{ broken", R"({"light": {}, "dark": {}})", "[]"}) {
        // The fetch time is fresh, so the text alone is what disqualifies the cache.
        cacheFetchedAgo(0s);
        settings.set("theme.cache", text);
        EXPECT_EQ(repo->cached(false), std::nullopt) << text;
        EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0xFF0000)) << text;
    }

    // A fetch time with an offset is read as that instant.
    cacheFetchedAgo(0s);
    settings.set("theme.fetchedAt", "2025-03-30T11:05:00+01:00");
    // 11:05 at +01:00 is 10:05 UTC, five minutes ahead of the clock and so fresh. The next value
    // is 09:49:59 UTC, 601 s old; with its offset ignored it would read as 10:49:59 and wrongly
    // pass.
    EXPECT_TRUE(repo->cached(true));
    settings.set("theme.fetchedAt", "2025-03-30T10:49:59+01:00");
    EXPECT_EQ(repo->cached(true), std::nullopt);
}

TEST_F(ThemeRepositoryTest, ALaterGoodAnswerReplacesABrokenCache) {
    settings.set("theme.cache", "{ broken");
    // The time is fresh, so a check of age alone would keep the broken text and skip the fetch.
    settings.set("theme.fetchedAt", iso(now));
    auto repo = repository();
    EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0x00FF00));
    EXPECT_EQ(json::parse(settings.getString("theme.cache").value()), documentWithPrimary("#00FF00"));
}

TEST_F(ThemeRepositoryTest, LoadOutlivingItsRepositoryStillAnswers) {
    auto repo = repository();
    auto task = repo->load();
    // The task is run to its end only after the repository is gone. It still returns the server's
    // tokens, but nothing is written to the cache.
    repo.reset();
    EXPECT_EQ(primaryOf(testkit::runTask(std::move(task))), Color::rgb(0x00FF00));
    EXPECT_EQ(settings.getString("theme.cache"), std::nullopt);
}

}  // namespace

// The theme is fetched at every start: a hostile answer must fall back, not crash, and
// never get into the cache (which is read at every start too).
TEST_F(ThemeRepositoryTest, HostileDocumentsFallBackAndAreNotCached) {
    const std::string longColor = "rgba(" + std::string(50000, '1') + ")";
    const std::string longRadius = std::string(100000, '9') + "px";
    // Readable colours and radii that only grow past their bounds with blanks.
    const std::string paddedColor = "#00FF00" + std::string(1 << 20, ' ');
    const std::string paddedRadius = "12px" + std::string(1 << 20, ' ');
    const std::string deep = testkit::HostileServer::deepObject("tokens");
    // Used where the fault lies elsewhere, so that the light side cannot be the reason for the
    // refusal.
    const json usableLight = {{"primary", "#00FF00"}, {"background", "#fff"}};
    writeDefaultDocument("#FF0000");
    struct Case {
        const char* what;
        Reply reply;
    };
    const Case cases[] = {
        {"deep document", testkit::HostileServer::json(200, deep)},
        {"long colour", Reply::json(200, {{"light", {{"primary", longColor}, {"background", "#fff"}}},
                                          {"dark", json::object()}})},
        {"padded primary", Reply::json(200, {{"light", {{"primary", paddedColor}, {"background", "#fff"}}},
                                             {"dark", json::object()}})},
        {"padded dark token", Reply::json(200, {{"light", usableLight}, {"dark", {{"muted", paddedColor}}}})},
        {"long radius", Reply::json(200, {{"light", usableLight}, {"dark", json::object()},
                                          {"metrics", {{"radius", longRadius}}}})},
        {"padded radius", Reply::json(200, {{"light", usableLight}, {"dark", json::object()},
                                            {"metrics", {{"radius-lg", paddedRadius}}}})},
        {"large document", Reply::json(200, {{"light", usableLight}, {"dark", json::object()},
                                             {"brand", std::string(HubTokens::kMaxDocumentBytes, 'b')}})},
        {"answer past the bound", Reply::text(200, json{{"light", usableLight}, {"dark", json::object()}}.dump() +
                                                       std::string(1 << 20, ' '),
                                              "application/json")},
    };
    for (const auto& c : cases) {
        server.on("GET", "/api/v1/theme", c.reply);
        auto repo = repository();
        EXPECT_EQ(primaryOf(load(*repo)), Color::rgb(0xFF0000)) << c.what;
        // The next round depends on this as well: a stored answer would be fresh and would be used
        // instead of the next reply.
        EXPECT_FALSE(settings.getString("theme.cache")) << c.what;
    }

    // Values within their bounds are still read, and an unreadable radius falls back.
    server.on("GET", "/api/v1/theme",
              Reply::json(200, {{"light", {{"primary", "#00FF00" + std::string(20, ' ')}, {"background", "#fff"}}},
                                {"dark", json::object()},
                                {"metrics", {{"radius", std::string(90, '.') + "px"}}}}));
    auto repo = repository();
    const auto tokens = load(*repo);
    EXPECT_EQ(primaryOf(tokens), Color::rgb(0x00FF00));
    // Ninety dots are within the length bound but are no number, so the radius takes the built-in
    // 18 and the document is still accepted and cached. A radius past the bound refuses the whole
    // document.
    EXPECT_EQ(tokens.radius, 18);
    EXPECT_TRUE(settings.getString("theme.cache"));
}

TEST_F(ThemeRepositoryTest, AHostileCacheReadsAsNoCache) {
    for (const std::string& cache :
         {testkit::HostileServer::deepArray(),
          json{{"light", {{"primary", "rgb(" + std::string(50000, '1') + ")"}, {"background", "#fff"}}},
               {"dark", json::object()}}
              .dump()}) {
        settings.set("theme.cache", cache);
        // A fresh time and cached(false), which ignores age, leave the text as the only reason for
        // getting nothing.
        settings.set("theme.fetchedAt", iso(now));
        auto repo = repository();
        EXPECT_FALSE(repo->cached(false));
    }
}
