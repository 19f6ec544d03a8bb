// The session pipeline the apps' REST clients share: client set-up, the bearer step, the
// 401 step with one refresh and one marked replay, and the built-in refresh exchange.

#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "http_test_support.h"
#include "platform/http/api_base.h"
#include "platform/http/session_client.h"
#include "platform/http/session_refresh.h"
#include "testkit/fake_server.h"
#include "testkit/run_task.h"
#include "testkit/short_timeout.h"

using namespace std::chrono_literals;
using namespace platform::http;
using http_test::failureOf;
using testkit::FakeServer;
using testkit::RecordedRequest;
using testkit::Reply;
using testkit::runTask;

namespace {

struct TestUser {
    std::string ulid;
    static TestUser fromJson(const Json& json) { return TestUser{json.at("ulid").get<std::string>()}; }
    Json toJson() const { return Json{{"ulid", ulid}}; }
    bool operator==(const TestUser&) const = default;
};

struct TestSession {
    std::string accessToken;
    std::string refreshToken;
    TestUser user;
    bool operator==(const TestSession&) const = default;
};

// Keeps the session in memory and counts changes. Tests set and inspect `session` directly, which
// leaves both counters alone, so a count above zero means that the code under test called write or
// clear.
class MemoryTokenStore {
public:
    std::optional<TestSession> session;
    int writes = 0;
    int clears = 0;

    QCoro::Task<std::optional<TestSession>> read() {
        std::optional<TestSession> copy = session;
        co_return copy;
    }
    QCoro::Task<> write(TestSession s) {
        ++writes;
        session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() {
        ++clears;
        session.reset();
        co_return;
    }
};

// The defaults fit a fresh PipelineTokenServer: "refresh-0" is the token it takes first, while
// "access-0" is not accepted, so the first call of a signed-in client gets 401.
TestSession signedIn(std::string access = "access-0", std::string refresh = "refresh-0") {
    return TestSession{std::move(access), std::move(refresh), TestUser{"U1"}};
}

// Looks at the start of the path only, so "/notes/auth/x" is no auth path.
bool underAuth(const std::string& path) { return path.starts_with("/auth/"); }

struct AnswerWithoutTokens : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Both tokens as texts, or the refresh fails with AnswerWithoutTokens.
std::optional<TestSession> adoptBoth(const TestSession& stored, const Response& reply) {
    const auto answer = bodyJson(reply);
    // The object check has to precede value(), which throws on other JSON types. An absent token
    // becomes null through the default and fails is_string, just as a number would.
    if (!answer || !answer->is_object() || !answer->value("access_token", Json()).is_string() ||
        !answer->value("refresh_token", Json()).is_string())
        throw AnswerWithoutTokens("refresh answer without both tokens");
    // The user is carried over from the stored session, since only the two tokens are taken from
    // the answer.
    return TestSession{(*answer)["access_token"].get<std::string>(), (*answer)["refresh_token"].get<std::string>(),
                       stored.user};
}

// An app client in miniature: the built-in refresh unless `ownRefresh` is set, and a
// count of refused refreshes.
class Client : public SessionClient<MemoryTokenStore, TestSession> {
public:
    explicit Client(FakeServer& server, std::optional<TestSession> session = signedIn(),
                    std::shared_ptr<HttpClient> given = nullptr)
        : SessionClient(std::make_shared<MemoryTokenStore>(), std::move(given)), tokens(tokenStore()) {
        // Fills the store directly instead of through write, so `writes` is still 0 when a test
        // begins.
        tokens->session = std::move(session);
        installPipeline(server.baseUrl(), usualPolicy(underAuth));
    }

    // Counts each refresh the pipeline asks for, whichever way it is done. The built-in way spends
    // the stored refresh token, turns the answer into a session with adoptBoth, and bumps
    // `refused` when the server turns the token down.
    QCoro::Task<std::optional<TestSession>> refreshSession() override {
        ++refreshCalls;
        if (ownRefresh) return ownRefresh();
        return refreshStoredSession<TestSession>(RefreshCall(http()), tokens,
                                                 {refusedTokenRuns([this] { ++refused; }), adoptBoth});
    }

    std::shared_ptr<MemoryTokenStore> tokens;
    int refused = 0;
    int refreshCalls = 0;
    // Also keeps the closure alive: the captures of a coroutine lambda live in the closure and not
    // in the coroutine's frame, so it must outlast the task it returned.
    std::function<QCoro::Task<std::optional<TestSession>>()> ownRefresh;
};

// Access tokens are all expired until a refresh issues new ones: refresh k answers
// "access-k"/"refresh-k" for "refresh-(k-1)" and refuses a spent one; "/things" accepts
// only the newest access token.
struct PipelineTokenServer {
    PipelineTokenServer() {
        http.on("POST", "/auth/refresh", [this](const RecordedRequest& request) {
            // Both handlers take this lock, since one changes `valid` and the other compares
            // against it.
            std::lock_guard lock(mutex);
            // With `refreshes` at 0 only "refresh-0" passes; the count becomes 1, the answer is
            // "access-1" and "refresh-1", and "Bearer access-1" is the one valid header. A second
            // "refresh-0" then gets 401.
            if (request.json().value("refresh_token", "") != "refresh-" + std::to_string(refreshes))
                return Reply::json(401, {{"message", "Refresh token spent."}});
            const auto k = std::to_string(++refreshes);
            valid = "Bearer access-" + k;
            return Reply::json(200, {{"access_token", "access-" + k}, {"refresh_token", "refresh-" + k}});
        });
        // The pattern also covers "/things/1" and the like, and the answer repeats the path, so a
        // test can tell which call a reply belongs to.
        http.on("GET", "/things.*", [this](const RecordedRequest& request) {
            std::lock_guard lock(mutex);
            if (request.header("Authorization") == valid) return Reply::json(200, {{"path", request.path}});
            return Reply::json(401, {{"message", "Unauthenticated."}});
        });
    }

    // Read from the recorded requests, so refused attempts are listed too. A body without the
    // token gives an empty text.
    std::vector<std::string> refreshTokensSent() const {
        std::vector<std::string> sent;
        for (const auto& r : http.requests("POST", "/auth/refresh")) sent.push_back(r.json().value("refresh_token", ""));
        return sent;
    }

    FakeServer http;
    std::mutex mutex;
    // Matches no token that is ever issued, so every access token fails until a refresh succeeds
    // or a test sets another value.
    std::string valid = "Bearer access-none";
    int refreshes = 0;
};

// Sends a request that already bears the mark of a replay. Both parameters are taken by value
// because the coroutine needs them until the answer is in.
QCoro::Task<Response> fetchMarked(std::shared_ptr<HttpClient> http, std::string path) {
    Request request("GET", std::move(path));
    request.extra[kRetriedFlag] = true;
    co_return co_await http->fetch(std::move(request));
}

}  // namespace

TEST(SessionPipeline, SetsUpTheClientBehindTheInterceptorsAndHeadersItAlreadyHas) {
    // Notes in a header which Authorization the request had when this interceptor ran. "none"
    // means that the bearer step had not run yet.
    class Marker : public Interceptor {
    public:
        QCoro::Task<RequestOutcome> onRequest(Request request) override {
            request.headers.set("X-Before", request.headers.get("Authorization").value_or("none"));
            co_return request;
        }
    };
    PipelineTokenServer server;
    // Makes the stored token valid from the start, so the call goes through with no refresh and
    // request 0 is the one to inspect.
    server.valid = "Bearer access-0";
    auto http = std::make_shared<HttpClient>();
    http->options().headers.set("X-Workspace", "1");
    http->addInterceptor(std::make_shared<Marker>());
    Client client(server.http, signedIn(), http);

    EXPECT_EQ(runTask(client.http().get("/things")).status, 200);
    EXPECT_EQ(client.httpClient(), http);
    // The marker plus a single interceptor for the whole pipeline.
    ASSERT_EQ(http->interceptors().size(), 2u);
    const auto sent = server.http.requests().at(0);
    EXPECT_EQ(sent.header("X-Before"), "none");  // ran first, before the token step
    EXPECT_EQ(sent.header("X-Workspace"), "1");
    EXPECT_EQ(sent.header("Authorization"), "Bearer access-0");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(http->options().baseUrl, server.http.baseUrl());
    EXPECT_EQ(http->options().connectTimeout, 10s);
    EXPECT_EQ(http->options().receiveTimeout, 20s);

    // Time-outs can be changed on the policy until it is installed. Nothing is sent through this
    // second client; only its options are read.
    SessionPolicy slow = sessionPolicy(client.tokens, &client, underAuth);
    slow.connectTimeout = 3s;
    slow.receiveTimeout = 7s;
    auto other = std::make_shared<HttpClient>();
    InstalledPipeline installed(SessionPipeline::install(other, "http://127.0.0.1:1/v", slow));
    EXPECT_EQ(other->options().connectTimeout, 3s);
    EXPECT_EQ(other->options().receiveTimeout, 7s);
}

// The policy's rule alone decides: auth paths go without a bearer and their 401 is never
// refreshed; every other path gets one refresh, refused here.
TEST(SessionPipeline, AuthPathsCarryNoBearerAndAreNeverRefreshed) {
    struct Case {
        const char* path;
        bool authPath;
    };
    const std::vector<Case> cases{
        {"/auth/login", true}, {"/auth/register", true}, {"/auth/refresh", true}, {"/auth/logout", true},
        {"/things", false},    {"/notes/auth/x", false},
    };
    FakeServer server;
    // Answers every path, the refresh included, so a refresh that does take place is refused and
    // `refused` goes up by one.
    server.on("*", ".*", Reply::json(401, {{"message", "Unauthenticated."}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The checks below look at request 0 and at totals, so each case needs an empty record.
        server.clearRequests();
        Client client(server);

        const auto error = failureOf(client.http().get(c.path), 5s);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 401);
        EXPECT_EQ(error->request().path, c.path);
        EXPECT_EQ(server.requests().at(0).header("Authorization").has_value(), !c.authPath);
        EXPECT_EQ(client.refreshCalls, c.authPath ? 0 : 1);
        EXPECT_EQ(server.requests("POST", "/auth/refresh").size(), c.authPath ? 0u : 1u);
        // Two requests are the call and its refresh. There is no third, because a refused refresh
        // leaves nothing to replay with.
        EXPECT_EQ(server.requestCount(), c.authPath ? 1u : 2u);
        EXPECT_EQ(client.refused, c.authPath ? 0 : 1);
    }
}

TEST(SessionPipeline, UnauthorisedCallsThatAreNotRefreshed) {
    struct Case {
        const char* name;
        bool signedIn;
        bool alreadyRetried;
    };
    // The server would grant a refresh for "refresh-0", so a count of one request shows that none
    // was tried.
    const std::vector<Case> cases{
        {"empty token store", false, false},
        {"already replayed once", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineTokenServer server;
        Client client(server.http, c.signedIn ? std::optional(signedIn()) : std::nullopt);

        const auto error = c.alreadyRetried ? failureOf(fetchMarked(client.httpClient(), "/things"))
                                            : failureOf(client.http().get("/things"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 401);
        EXPECT_EQ(server.http.requestCount(), 1u);  // no refresh, no replay
        // The mark stops only the refresh; a marked request still gets its bearer.
        EXPECT_EQ(server.http.requests().at(0).header("Authorization").has_value(), c.signedIn);
        EXPECT_EQ(client.refused, 0);
        // Neither counter ever goes down, so a sum of 0 means that both are 0.
        EXPECT_EQ(client.tokens->writes + client.tokens->clears, 0);
    }

    // Nothing stored: the built-in refresh asks nothing of the server.
    PipelineTokenServer server;
    Client signedOut(server.http, std::nullopt);
    // Calls the refresh directly, past the 401 step, so that the refresh itself has to notice the
    // empty store.
    EXPECT_EQ(runTask(signedOut.refreshSession()), std::nullopt);
    EXPECT_EQ(server.http.requestCount(), 0u);
}

TEST(SessionPipeline, ExpiredTokenIsRefreshedOnceAndTheRequestReplayed) {
    PipelineTokenServer server;
    Client client(server.http);

    // The first try with "access-0" gets 401, "refresh-0" buys "access-1", and the replay with it
    // gets 200. The caller sees only the last answer.
    const auto reply = runTask(client.http().get("/things"), 5s);
    EXPECT_EQ(reply.status, 200);
    const auto things = server.http.requests("GET", "/things");
    ASSERT_EQ(things.size(), 2u);
    EXPECT_EQ(things[0].header("Authorization"), "Bearer access-0");
    EXPECT_EQ(things[1].header("Authorization"), "Bearer access-1");

    // The refresh goes on a plain client: no bearer, no JSON content type of its own.
    const auto refreshes = server.http.requests("POST", "/auth/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    // The body holds the refresh token and nothing else.
    EXPECT_EQ(refreshes[0].json(), nlohmann::json({{"refresh_token", "refresh-0"}}));
    EXPECT_EQ(refreshes[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(refreshes[0].header("Accept"), "application/json");

    EXPECT_EQ(client.tokens->session, signedIn("access-1", "refresh-1"));
    EXPECT_EQ(client.refused, 0);
}

// Failures wait their turn; each then refreshes with the tokens the previous one stored.
// A refresh shared between them, or two at once, would send a spent refresh token.
TEST(SessionPipeline, WaitingUnauthorisedCallsRefreshOneAfterAnother) {
    PipelineTokenServer server;
    Client client(server.http);

    // All three calls are made before the first is awaited, so they are under way together and
    // their failures have to queue for the refresh.
    auto first = client.http().get("/things/1");
    auto second = client.http().get("/things/2");
    auto third = client.http().get("/things/3");
    // The server takes only the newest access token. Were the second call to refresh before the
    // first one's replay was answered, that replay would carry an outdated token and fail, so a
    // turn has to cover the replay as well.
    EXPECT_EQ(runTask(std::move(first), 5s).json->at("path"), "/things/1");
    EXPECT_EQ(runTask(std::move(second), 5s).json->at("path"), "/things/2");
    EXPECT_EQ(runTask(std::move(third), 5s).json->at("path"), "/things/3");

    EXPECT_EQ(server.refreshTokensSent(), (std::vector<std::string>{"refresh-0", "refresh-1", "refresh-2"}));
    EXPECT_EQ(server.http.requests().size(), 9u);  // three sent, three refreshes, three replays
    EXPECT_EQ(client.tokens->session, signedIn("access-3", "refresh-3"));
    EXPECT_EQ(client.refused, 0);
}

// A replay that fails must end its call: neither a second 401 nor a replay that times
// out may leave a call waiting on the error step that sent it.
TEST(SessionPipeline, FailingReplaysEndTheirCalls) {
    struct Case {
        const char* name;
        bool hangOnFreshToken;
        ErrorKind kind;
        std::optional<int> status;
    };
    const std::vector<Case> cases{
        {"replay answered 401 again", false, ErrorKind::BadStatus, 401},
        {"replay times out", true, ErrorKind::ReceiveTimeout, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineTokenServer server;
        // Stands in for the constructor's "/things" handler and ignores `valid`, so even a freshly
        // issued token is refused or left hanging.
        server.http.on("GET", "/things", [&c](const RecordedRequest& request) {
            // Only first tries carry "access-0"; any other bearer belongs to a replay.
            if (c.hangOnFreshToken && request.header("Authorization") != "Bearer access-0") return Reply::hang();
            return Reply::json(401, {{"message", "Still no."}});
        });
        Client client(server.http);
        // The usual receive time-out of 20 s would outlast the 5 s given to failureOf. It is
        // shortened for marked requests only, so first tries and refreshes keep their normal
        // limits.
        if (c.hangOnFreshToken) {
            testkit::shortTimeoutFor(client.http(),
                                     [](const Request& request) { return request.extraIsTrue(kRetriedFlag); });
        }

        auto first = client.http().get("/things");
        auto second = client.http().get("/things");
        for (auto* call : {&first, &second}) {
            const auto error = failureOf(std::move(*call), 5s);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), c.kind) << error->what();
            // A time-out has no status, as no answer came.
            EXPECT_EQ(error->status(), c.status);
            // The mark shows that the caller gets the replay's failure and not the 401 of the
            // first try.
            EXPECT_TRUE(error->request().extraIsTrue(kRetriedFlag));
        }
        EXPECT_EQ(server.refreshTokensSent().size(), 2u);  // one per call, none for a replay
        // Two calls with two tries each; a replay that was itself replayed would raise the count.
        EXPECT_EQ(server.http.requests("GET", "/things").size(), 4u);
        // The refreshes succeeded and only the replays failed, which does not count as a refused
        // token.
        EXPECT_EQ(client.refused, 0);
    }
}

// Through a request that gets 401: only a refused refresh clears the store and calls
// back, once; the call always fails with its own 401 and is not replayed.
TEST(SessionPipeline, RefreshFailuresLeaveTheCallWithItsOwn401) {
    struct Case {
        const char* name;
        Reply reply;
        bool cleared;
        bool mayResend;  // Qt sends a request again once when the connection drops unanswered
    };
    // Only 401 and 422 are a verdict on the refresh token. After a 500, a 403, a time-out or a
    // dropped connection the token may still be good, so the session must stay for a later try.
    const std::vector<Case> cases{
        {"refused 401", Reply::json(401, {{"message", "expired"}}), true, false},
        {"refused 422", Reply::json(422, {{"message", "bad token"}}), true, false},
        {"server error", Reply::json(500, nlohmann::json::object()), false, false},
        {"forbidden", Reply::json(403, nlohmann::json::object()), false, false},
        {"time-out", Reply::hang(), false, false},
        {"connection dropped", Reply::drop(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineTokenServer server;
        // Replaces the token-issuing handler, so no case ever gets a new token.
        server.http.on("POST", "/auth/refresh", c.reply);
        Client client(server.http);
        // As with the replays, the normal 20 s limit would outlast the 5 s allowed for the call.
        if (c.reply.mode == Reply::Mode::Hang) {
            testkit::shortTimeoutFor(client.http(), testkit::requestTo("POST", "/auth/refresh"));
        }

        const auto error = failureOf(client.http().get("/things"), 5s);
        ASSERT_TRUE(error);
        // The status is that of the call itself, even where the refresh was answered with 422, 500
        // or 403.
        EXPECT_EQ(error->status(), 401);
        EXPECT_FALSE(error->request().extraIsTrue(kRetriedFlag));
        EXPECT_EQ(server.http.requests("GET", "/things").size(), 1u);
        const auto posts = server.http.requests("POST", "/auth/refresh").size();
        // A resent POST may be recorded as a second one, so this case accepts one or two.
        if (c.mayResend) {
            EXPECT_GE(posts, 1u);
            EXPECT_LE(posts, 2u);
        } else {
            EXPECT_EQ(posts, 1u);
        }
        if (c.cleared) {
            EXPECT_EQ(client.tokens->session, std::nullopt);
            EXPECT_EQ(client.tokens->clears, 1);
            EXPECT_EQ(client.refused, 1);
        } else {
            EXPECT_EQ(client.tokens->session, signedIn());
            EXPECT_EQ(client.tokens->clears, 0);
            EXPECT_EQ(client.refused, 0);
        }
        // A refused session is removed through clear and not overwritten with an empty one.
        EXPECT_EQ(client.tokens->writes, 0);
    }
}

TEST(SessionPipeline, AnAnswerTheAppCannotAdoptFailsTheCallAndKeepsTheStore) {
    PipelineTokenServer server;
    // A 200 without "refresh_token" makes adoptBoth throw, although the exchange itself went well.
    server.http.on("POST", "/auth/refresh", Reply::json(200, {{"access_token", "only-this"}}));
    Client client(server.http);

    // The app's own exception comes out of the call in place of the 401, so callers must expect
    // more than HTTP errors here.
    EXPECT_THROW(runTask(client.http().get("/things"), 5s), AnswerWithoutTokens);
    EXPECT_EQ(client.tokens->session, signedIn());
    EXPECT_EQ(client.tokens->writes + client.tokens->clears, 0);
    EXPECT_EQ(server.http.requests("GET", "/things").size(), 1u);
}

TEST(SessionPipeline, TheOwnersRefreshIsWhatTheReplayUses) {
    PipelineTokenServer server;
    // The server's own refresh would issue "access-1", so only a session from the owner can make
    // the replay pass.
    server.valid = "Bearer from-host";
    Client client(server.http);
    client.ownRefresh = [&client]() -> QCoro::Task<std::optional<TestSession>> {
        // Like the workspace's, it stores what it got; the replay's bearer comes from it.
        std::optional<TestSession> session = signedIn("from-host", "kept");
        co_await client.tokens->write(*session);
        co_return session;
    };

    EXPECT_EQ(runTask(client.http().get("/things"), 5s).status, 200);
    EXPECT_EQ(client.refreshCalls, 1);
    EXPECT_EQ(server.http.requests("POST", "/auth/refresh").size(), 0u);
    // Request 0 is the refused first try and request 1 the replay.
    EXPECT_EQ(server.http.requests("GET", "/things").at(1).header("Authorization"), "Bearer from-host");
}

// What the policy takes first passes on as it is, with no refresh; auth paths never
// reach it.
TEST(SessionPipeline, AFailureThePolicyTakesPassesOnWithoutARefresh) {
    FakeServer server;
    server.on("*", ".*", Reply::json(403, {{"error", "no_access"}}));
    // "/expired" is the one path here whose failure would normally cause a refresh, so it shows
    // that the policy is asked before the 401 step acts.
    server.on("GET", "/expired", Reply::json(401, {{"message", "Unauthenticated."}}));
    auto tokens = std::make_shared<MemoryTokenStore>();
    tokens->session = signedIn();
    std::vector<std::string> taken;
    int refreshes = 0;
    // Built by hand rather than from usualPolicy, so the test can record what reaches each hook.
    SessionPolicy policy;
    policy.isAuthPath = underAuth;
    policy.accessToken = [tokens] { return storedAccessToken(tokens); };
    // Should never run. It only counts, and an empty result would leave the call unreplayed.
    policy.refresh = [&refreshes]() -> QCoro::Task<std::optional<std::string>> {
        ++refreshes;
        co_return std::nullopt;
    };
    // Takes every failure it is asked about and notes the path, so the list shows exactly which
    // failures got this far.
    policy.passesOnAtOnce = [&taken](const HttpError& failure) {
        taken.push_back(failure.request().path);
        return true;
    };
    auto http = std::make_shared<HttpClient>();
    InstalledPipeline installed(SessionPipeline::install(http, server.baseUrl(), std::move(policy)));

    for (const char* path : {"/feed", "/auth/login", "/expired"}) {
        SCOPED_TRACE(path);
        const auto error = failureOf(http->get(path));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->request().path, path);
    }
    // "/auth/login" is absent because auth paths are sorted out before this hook is asked.
    EXPECT_EQ(taken, (std::vector<std::string>{"/feed", "/expired"}));
    EXPECT_EQ(refreshes, 0);
    // One request per path, so there was neither a refresh nor a replay.
    EXPECT_EQ(server.requestCount(), 3u);
}

// A client given from outside outlives the app client that installed the pipeline:
// its calls then go out untouched.
TEST(SessionPipeline, AfterItsOwnerIsGoneThePipelinePassesEverythingThrough) {
    PipelineTokenServer server;
    auto http = std::make_shared<HttpClient>();
    {
        // The block ends the app client's life while `http` lives on, so the pipeline installed in
        // it has lost its owner by the time of the call below.
        Client client(server.http, signedIn(), http);
    }
    const auto error = failureOf(http->get("/things"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 401);
    // The 401 comes straight back, with no refresh attempted for an owner that no longer exists.
    EXPECT_EQ(server.http.requestCount(), 1u);
    EXPECT_EQ(server.http.requests().at(0).header("Authorization"), std::nullopt);
}

// All trailing slashes are dropped before "/api/v1" is added, so one, three or none give the same
// base. A path in the origin is kept: "/sub/" becomes "/sub/api/v1".
TEST(SessionPipeline, ApiBaseOfAnOriginWhateverItsTrailingSlashes) {
    for (const char* origin : {"https://budget.example.test", "https://budget.example.test/",
                               "https://budget.example.test///"}) {
        SCOPED_TRACE(origin);
        EXPECT_EQ(apiBaseOf(origin), "https://budget.example.test/api/v1");
    }
    EXPECT_EQ(apiBaseOf("http://127.0.0.1:8080/sub/"), "http://127.0.0.1:8080/sub/api/v1");
}
