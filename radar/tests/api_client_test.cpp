// The Radar API client: errors, bearer token, no-access callback, refresh and replay,
// sign-in and sign-out, and the standalone token store.

#include <gtest/gtest.h>

#include "platform/protect/sodium_protector.h"
#include "radar/core/auth_repository.h"
#include "radar/core/secure_token_store.h"
#include "radar/data/radar_api.h"
#include "radar_test_support.h"
#include "testkit/short_timeout.h"
#include "testkit/temp_dir.h"

using namespace std::chrono_literals;
using namespace radar;
using nlohmann::json;
using platform::http::ErrorKind;
using platform::http::HttpError;
using platform::http::Request;
using platform::http::Response;
using radar_test::apiFailureOf;
using radar_test::Client;
using radar_test::MemoryTokenStore;
using testkit::FakeRadarServer;
using testkit::Reply;
using testkit::runTask;

namespace {

// Builds the failure that a bad-status answer from GET /feed would give. With jsonType false the
// body stays text only, as when a server labels JSON as something else. Parsing is told not to
// throw, so an empty or broken body just leaves response.json unset.
HttpError answered(int status, std::string body, bool jsonType = true) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    if (jsonType) {
        auto parsed = Json::parse(response.body, nullptr, false);
        if (!parsed.is_discarded()) response.json = std::move(parsed);
    }
    response.request = Request("GET", "/feed");
    return HttpError::badStatus(std::move(response));
}

}  // namespace

// Walks a table of failed exchanges through ApiException::from and checks each accessor. A
// transport failure has no status and gets the offline text; an answered one keeps its status and
// uses the server's message, a fixed text for certain error codes, or "Request failed (N)." when
// the message is missing or empty.
TEST(RadarApiException, BuiltFromAFailedExchange) {
    struct Case {
        const char* name;
        HttpError failure;
        std::optional<int> status;
        std::string message;
        std::optional<std::string> error;
        // Expected in the order of the body, not sorted: "zeta" comes before "name". A single text
        // becomes a list of one, numbers inside a list become text (1 gives "1"), and a field
        // whose value is a bare number, such as "age":5, is left out.
        FieldErrors errors;
        // The first message of the first field, or the general message if that field has none.
        // With email [] and name ["x"] the result is "Nope.", not "x", because later fields are
        // not searched.
        std::string firstError;
        // True only for the 403 row whose error code is "no_access". Another code, or a 403 body
        // that is an array instead of an object, does not count.
        bool noAccess;
    };
    const std::string offline = "No connection. Showing what was saved on this device.";
    // In the "no access" and "identity down" rows the server sends its own message ("Go away." and
    // "x"), so those rows also prove that the app's fixed text wins over it. The "json sent as
    // text" row proves the message is still found when only the text body is set.
    const std::vector<Case> cases{
        {"no answer", HttpError::transport(ErrorKind::ConnectionRefused, Request("GET", "/feed")), std::nullopt,
         offline, std::nullopt, {}, offline, false},
        {"time-out", HttpError::transport(ErrorKind::ReceiveTimeout, Request("GET", "/feed")), std::nullopt, offline,
         std::nullopt, {}, offline, false},
        {"status only", answered(500, ""), 500, "Request failed (500).", std::nullopt, {}, "Request failed (500).",
         false},
        {"field errors in order",
         answered(422, R"({"message":"Check the form.","errors":{"zeta":["taken"],"name":"short","age":5,"codes":[1,"x"]}})"),
         422, "Check the form.", std::nullopt,
         {{"zeta", {"taken"}}, {"name", {"short"}}, {"codes", {"1", "x"}}}, "taken", false},
        {"first field without messages", answered(422, R"({"message":"Nope.","errors":{"email":[],"name":["x"]}})"),
         422, "Nope.", std::nullopt, {{"email", {}}, {"name", {"x"}}}, "Nope.", false},
        {"empty message", answered(400, R"({"message":""})"), 400, "Request failed (400).", std::nullopt, {},
         "Request failed (400).", false},
        {"no access", answered(403, R"({"error":"no_access","message":"Go away."})"), 403,
         "This app is for the Zavrik admin only.", "no_access", {}, "This app is for the Zavrik admin only.", true},
        {"another 403 code", answered(403, R"({"error":"forbidden","message":"Not yours."})"), 403, "Not yours.",
         "forbidden", {}, "Not yours.", false},
        {"403 body not an object", answered(403, R"(["no_access"])"), 403, "Request failed (403).", std::nullopt, {},
         "Request failed (403).", false},
        {"identity down", answered(502, R"({"error":"identity_unavailable","message":"x"})"), 502,
         "Zavrik ID is not answering right now. Try again in a minute.", "identity_unavailable", {},
         "Zavrik ID is not answering right now. Try again in a minute.", false},
        {"json sent as text", answered(409, R"({"message":"Already done."})", false), 409, "Already done.",
         std::nullopt, {}, "Already done.", false},
        {"error code not a text", answered(400, R"({"error":7})"), 400, "Request failed (400).", std::nullopt, {},
         "Request failed (400).", false},
    };
    for (const auto& c : cases) {
        // Names the row in a failure report, since the expectations below share the same lines for
        // the whole table.
        SCOPED_TRACE(c.name);
        const auto e = ApiException::from(c.failure);
        EXPECT_EQ(e.statusCode(), c.status);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.error(), c.error);
        EXPECT_EQ(e.errors(), c.errors);
        EXPECT_EQ(e.firstError(), c.firstError);
        EXPECT_EQ(e.isNoAccess(), c.noAccess);
    }
}

// One ordinary call and one auth call go through the same client, so the difference in their
// headers comes from the path alone.
TEST(RadarApiClient, SendsTheBearerTokenAndJsonHeadersButNotOnAuthPaths) {
    FakeRadarServer server;
    Client client(server);
    RadarApi api(client.api);

    runTask(api.feed(FeedList::needsAction));
    // Logout runs second because it clears the stored session, which the feed request needs for
    // its bearer token.
    runTask(AuthRepository(client.api, client.tokens).logout());

    const auto requests = server.http().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].path, "/api/v1/auth/logout");
    // A session was stored when this was sent, so the missing header shows that auth paths are
    // left out on purpose; logout carries its refresh token in the body instead.
    EXPECT_EQ(requests[1].header("Authorization"), std::nullopt);

    EXPECT_EQ(client.api.http().options().connectTimeout, 10s);
    EXPECT_EQ(client.api.http().options().receiveTimeout, 20s);
    // With no base URL passed, the client falls back to the default one.
    EXPECT_EQ(ApiClient(client.tokens).http().options().baseUrl, ApiClient::defaultBaseUrl());
}

// Follows one call through the whole renewal: the feed is refused with access-1, the refresh token
// buys access-2, and the feed is sent again. The caller sees only the final page.
TEST(RadarApiClient, ExpiredTokenIsRefreshedOnceAndTheRequestReplayed) {
    FakeRadarServer server;
    server.addItem({{"ulid", "A"}});
    Client client(server);
    // Makes the server refuse access-1 while the client still holds it, so the client learns of
    // the expiry from the answer and not beforehand.
    server.expireAccessTokens();

    const auto page = runTask(RadarApi(client.api).feed(FeedList::needsAction), 5s);
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(server.refreshCount(), 1);
    const auto feeds = server.http().requests("GET", "/api/v1/feed");
    // Exactly two: the refused request and its replay. The headers below show that the replay
    // picks up the new token and does not repeat the old one.
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_EQ(feeds[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(feeds[1].header("Authorization"), "Bearer access-2");

    const auto refresh = server.http().requests("POST", "/api/v1/auth/refresh").at(0);
    // The refresh token travels in the body, and the expired access token is not sent along as a
    // bearer.
    EXPECT_EQ(refresh.json(), json({{"refresh_token", "refresh-1"}}));
    EXPECT_EQ(refresh.header("Authorization"), std::nullopt);
    EXPECT_EQ(refresh.header("Accept"), "application/json");

    ASSERT_TRUE(client.tokens->session);
    EXPECT_EQ(client.tokens->session->accessToken, "access-2");
    // The refresh token is replaced too. Keeping refresh-1 in the store would leave the next
    // renewal with a token the server has already exchanged.
    EXPECT_EQ(client.tokens->session->refreshToken, "refresh-2");
    EXPECT_EQ(client.sessionExpired, 0);
}

// A 403 with "no_access" is about the account and not the token, so a renewal could not help and
// none is tried.
TEST(RadarApiClient, NoAccessCallsTheCallbackOnceAndNeverRefreshes) {
    FakeRadarServer server;
    Client client(server);
    server.setAccess(false);

    const auto error = apiFailureOf(RadarApi(client.api).feed(FeedList::needsAction));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isNoAccess());
    EXPECT_EQ(error->message(), "This app is for the Zavrik admin only.");
    EXPECT_EQ(client.noAccess, 1);
    EXPECT_EQ(client.sessionExpired, 0);
    EXPECT_EQ(server.http().requests("POST", "/api/v1/auth/refresh").size(), 0u);
    // The client only reports the refusal. Clearing the store is left to whoever handles the
    // callback, which in the app is AuthNotifier::noAccess.
    EXPECT_EQ(client.tokens->clears, 0);
}

// On sign-in a 401 means a wrong password and a 403 is the answer to this very attempt, so both go
// straight to the caller without a refresh or a callback.
TEST(RadarApiClient, AuthPathsAreNeitherRefreshedNorReportedAsNoAccess) {
    FakeRadarServer server;
    // The false starts the client with an empty token store.
    Client client(server, false);
    AuthRepository auth(client.api, client.tokens);

    const auto wrong = apiFailureOf(auth.login("someone", "wrong"));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->statusCode(), 401);
    EXPECT_EQ(wrong->message(), "Wrong login or password.");

    server.setAccess(false);
    // The password is right this time, so the refusal comes from the withdrawn access alone.
    const auto refused = apiFailureOf(auth.login("someone", "secret"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isNoAccess());
    // The caller already holds the exception. A callback as well would report the same refusal
    // twice.
    EXPECT_EQ(client.noAccess, 0);

    EXPECT_EQ(server.http().requests("POST", "/api/v1/auth/login").size(), 2u);
    EXPECT_EQ(server.http().requests("POST", "/api/v1/auth/refresh").size(), 0u);
    // Neither failed attempt may leave a session behind.
    EXPECT_EQ(client.tokens->writes, 0);
}

// Without a stored session there is no refresh token to send, so the 401 is passed on as it is.
TEST(RadarApiClient, UnauthorisedWithNothingStoredReachesTheCallerWithoutARefresh) {
    FakeRadarServer server;
    Client client(server, false);
    const auto error = apiFailureOf(RadarApi(client.api).settings());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(server.http().requests().size(), 1u);
    // No session existed, so none can have expired.
    EXPECT_EQ(client.sessionExpired, 0);
}

// Calls refreshSession directly and checks its result, the store and both callbacks. A definite
// refusal (401, 422 or a no-access 403) clears the session; a plain 403, a 500 or a dropped
// connection keeps it, so a passing server fault does not sign the user out.
TEST(RadarApiClient, BuiltInRefreshOutcomes) {
    struct Case {
        const char* name;
        std::optional<Reply> reply;  // none: the fake's own refresh
        bool refreshed;
        // Read only when refreshed is false; a row with both false expects the stored session to
        // be unchanged.
        bool cleared;
        int sessionExpired;
        // Never set together with sessionExpired: a refresh refused for no access reports just
        // that, although it clears the store as well.
        int noAccess;
    };
    const std::vector<Case> cases{
        {"new tokens and user", std::nullopt, true, false, 0, 0},
        {"refused 401", Reply::json(401, {{"message", "expired"}}), false, true, 1, 0},
        {"refused 422", Reply::json(422, {{"message", "bad token"}}), false, true, 1, 0},
        {"refused for no access", Reply::json(403, {{"error", "no_access"}}), false, true, 0, 1},
        {"plain 403", Reply::json(403, {{"error", "other"}}), false, false, 0, 0},
        {"server error", Reply::json(500, json::object()), false, false, 0, 0},
        {"no answer", Reply::drop(), false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and client for each row, so the counters start at zero and a scripted reply
        // does not leak into the next row.
        FakeRadarServer server;
        if (c.reply) server.http().on("POST", "/api/v1/auth/refresh", *c.reply);
        Client client(server);
        // A copy, because the refresh may replace or clear the session held by the store.
        const auto before = *client.tokens->session;

        const auto session = runTask(client.api.refreshSession(), 5s);
        EXPECT_EQ(session.has_value(), c.refreshed);
        if (c.refreshed) {
            EXPECT_EQ(session->accessToken, "access-2");
            EXPECT_EQ(session->refreshToken, "refresh-2");
            // What is returned must be what was saved, or callers and later requests would work
            // with different tokens.
            EXPECT_EQ(client.tokens->session, session);
        } else if (c.cleared) {
            EXPECT_EQ(client.tokens->session, std::nullopt);
        } else {
            EXPECT_EQ(client.tokens->session, before);
        }
        EXPECT_EQ(client.sessionExpired, c.sessionExpired);
        EXPECT_EQ(client.noAccess, c.noAccess);
    }
}

// The access token is the one required part of a refresh answer. The rest falls back to the stored
// session, and an answer without it throws and changes nothing.
TEST(RadarApiClient, RefreshAnswerWithOnlyAnAccessTokenKeepsTheRestAndABadOneFails) {
    FakeRadarServer server;
    // The refresh token is absent and the user is a number, so both must come from the old
    // session.
    server.http().on("POST", "/api/v1/auth/refresh", Reply::json(200, {{"access_token", "only-this"}, {"user", 5}}));
    Client client(server);
    const auto before = *client.tokens->session;

    const auto session = runTask(client.api.refreshSession());
    ASSERT_TRUE(session);
    EXPECT_EQ(*session, before.copyWith("only-this", before.refreshToken));

    server.http().on("POST", "/api/v1/auth/refresh", Reply::json(200, {{"token", "x"}}));
    EXPECT_THROW(runTask(client.api.refreshSession()), FormatError);
    // Still the session from the first refresh, with "only-this" as its access token: the bad
    // answer was rejected before anything was written.
    EXPECT_EQ(client.tokens->session, session);
}

// The caller asked for the feed, so it gets the feed's 401 and not the 422 of the refresh that ran
// in between. The refusal shows itself through the callback and the cleared store.
TEST(RadarApiClient, RefusedRefreshFailsTheRequestWithItsOwn401) {
    FakeRadarServer server;
    Client client(server);
    server.expireAccessTokens();
    server.http().on("POST", "/api/v1/auth/refresh", Reply::json(422, {{"message", "Refresh token invalid."}}));

    const auto error = apiFailureOf(RadarApi(client.api).feed(FeedList::resolved));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(error->message(), "Unauthenticated.");
    EXPECT_EQ(client.sessionExpired, 1);
    EXPECT_EQ(client.tokens->session, std::nullopt);
}

// Spaces around the login are dropped, while those in the password are sent as typed because they
// can be part of it.
TEST(RadarAuthRepository, LoginTrimsTheLoginAndStoresTheSession) {
    FakeRadarServer server;
    Client client(server, false);
    server.setAccount("someone", "  pass word ", {{"ulid", "U1"}, {"name", "Sam"}});
    AuthRepository auth(client.api, client.tokens);

    const auto session = runTask(auth.login("  someone  ", "  pass word "));
    EXPECT_EQ(server.http().requests("POST", "/api/v1/auth/login").at(0).json(),
              json({{"login", "someone"}, {"password", "  pass word "}}));
    // The account has no username, which reads as an empty text and is not an error.
    EXPECT_EQ(session.user, (AuthUser{"U1", "Sam", ""}));
    EXPECT_EQ(client.tokens->session, session);
    EXPECT_EQ(runTask(auth.restore()), session);
}

// The local session goes whatever the server does, so a user can sign out while the server is
// failing.
TEST(RadarAuthRepository, LogoutTellsTheServerWhenSignedInAndAlwaysClears) {
    {
        FakeRadarServer server;
        Client client(server, false);
        runTask(AuthRepository(client.api, client.tokens).logout());
        // Nothing was stored, so there is no token to revoke and no request is made, yet clear
        // still runs once.
        EXPECT_EQ(server.http().requestCount(), 0u);
        EXPECT_EQ(client.tokens->clears, 1);
    }
    {
        FakeRadarServer server;
        // The 500 must not escape from logout: runTask would throw here and fail the test.
        server.http().on("POST", "/api/v1/auth/logout", Reply::json(500, json::object()));
        Client client(server);
        runTask(AuthRepository(client.api, client.tokens).logout());
        EXPECT_EQ(server.http().requests("POST", "/api/v1/auth/logout").at(0).json(),
                  json({{"refresh_token", "refresh-1"}}));
        EXPECT_EQ(client.tokens->session, std::nullopt);
    }
}

// The session is kept as separate entries in the secure store. Read gives a session only when all
// the parts are there and readable, so a half-written or damaged one counts as signed out and does
// not throw.
TEST(RadarSecureTokenStore, KeepsThreeEntriesAndReadsAnythingIncompleteAsNone) {
    testkit::TempDir dir;
    auto store = std::make_shared<platform::secure_store::SecureStore>(
        dir.file("secure.bin"), std::make_shared<platform::protect::SodiumProtector>(dir.file("key")));
    SecureTokenStore tokens(store);
    const StoredSession session{"acc", "ref", {"U1", "Sam", "sam"}};

    EXPECT_EQ(runTask(tokens.read()), std::nullopt);
    runTask(tokens.write(session));
    EXPECT_EQ(runTask(tokens.read()), session);
    // The user entry is JSON text with this key order, so changing the format would affect
    // sessions already saved on devices.
    EXPECT_EQ(runTask(store->read("zavrik.user")), R"({"ulid":"U1","name":"Sam","username":"sam"})");

    struct Case {
        const char* name;
        // Returns a task that runTask drives to its end, so the damage is done before the store is
        // read again.
        std::function<QCoro::Task<>()> damage;
    };
    const std::vector<Case> cases{
        {"refresh token missing", [&] { return store->deleteKey("zavrik.refresh_token"); }},
        {"user not JSON", [&] { return store->write("zavrik.user", "{"); }},
        {"user without a text ulid", [&] { return store->write("zavrik.user", R"({"ulid":5})"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes a whole session first, so the row's own damage is the only thing wrong with it.
        runTask(tokens.write(session));
        runTask(c.damage());
        EXPECT_EQ(runTask(tokens.read()), std::nullopt);
    }

    runTask(tokens.write(session));
    runTask(tokens.clear());
    // Checks the store beneath, since tokens.read() would also give none if a single entry had
    // been removed and the others left.
    EXPECT_TRUE(runTask(store->readAll()).empty());
}
