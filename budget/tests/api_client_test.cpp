// The budget API client: errors, bearer token, refresh and replay, the refresh's
// outcomes, and guard.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "budget/data/remote/api_client.h"
#include "testkit/fake_server.h"
#include "testkit/run_task.h"
#include "testkit/short_timeout.h"

using namespace std::chrono_literals;
using namespace budget;
using nlohmann::json;
using platform::http::ErrorKind;
using platform::http::HttpError;
using platform::http::Request;
using platform::http::Response;
using testkit::FakeServer;
using testkit::RecordedRequest;
using testkit::Reply;
using testkit::runTask;

namespace {

// Keeps the session in memory, where a test can set it beforehand and look at it afterwards
// without running a task.
class MemoryTokenStore : public TokenStore {
public:
    std::optional<StoredSession> session;
    // Lets a test show that a failed refresh stored nothing, which comparing sessions alone would
    // miss if the same one were written back.
    int writes = 0;
    int clears = 0;

    QCoro::Task<std::optional<StoredSession>> read() override {
        std::optional<StoredSession> copy = session;
        co_return copy;
    }
    QCoro::Task<> write(StoredSession s) override {
        ++writes;
        session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() override {
        ++clears;
        session.reset();
        co_return;
    }
};

// Every call builds an equal value, so tests compare the store with a fresh startSession() to show
// it was not touched. The "-0" tokens differ from those of any refresh, which count from 1.
StoredSession startSession() {
    AuthUser user;
    user.ulid = "01HUSER0000000000000000000";
    user.name = "Sam";
    return StoredSession{"access-0", "refresh-0", user};
}

// A budget server whose access tokens are all expired until a refresh issues new ones:
// refresh k answers "access-k"/"refresh-k", and "/things" accepts only the newest access
// token.
struct BudgetServer {
    // The handlers capture this, so the object has to stay where it was built. They share the
    // counter and the accepted token, which is why both take the mutex.
    BudgetServer() {
        http.on("POST", "/api/v1/auth/refresh", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            const int k = ++refreshes;
            // Holds the whole header value, scheme included, so the other handler can compare it
            // directly. An older token stops working as soon as this changes.
            valid = "Bearer access-" + std::to_string(k);
            return Reply::json(200, {{"access_token", "access-" + std::to_string(k)},
                                     {"refresh_token", "refresh-" + std::to_string(k)}});
        });
        http.on("GET", "/api/v1/things", [this](const RecordedRequest& request) {
            std::lock_guard lock(mutex);
            // A request without the header compares unequal and gets the 401 too.
            if (request.header("Authorization") == valid) return Reply::json(200, {{"ok", true}});
            return Reply::json(401, {{"message", "Unauthenticated."}});
        });
    }

    std::vector<std::string> refreshTokensSent() const {
        std::vector<std::string> sent;
        for (const auto& r : http.requests("POST", "/api/v1/auth/refresh"))
            sent.push_back(r.json().value("refresh_token", ""));
        return sent;
    }

    FakeServer http;
    std::mutex mutex;
    // Matches no token a client holds, so the first call with "access-0" gets a 401. A test that
    // wants another token accepted sets this before its first request.
    std::string valid = "Bearer access-none";
    int refreshes = 0;
};

// Bundles a client with its token store and a count of how often it reported its session as dead.
struct Client {
    // The callback captures this, so a Client must not be copied or moved. With signedIn false the
    // store stays empty.
    explicit Client(FakeServer& server, bool signedIn = true)
        : tokens(std::make_shared<MemoryTokenStore>()), api(tokens, [this] { ++deadSessions; }, server.baseUrl() + "/api/v1") {
        if (signedIn) tokens->session = startSession();
    }

    std::shared_ptr<MemoryTokenStore> tokens;
    int deadSessions = 0;
    // Declared after the counter its callback changes, so the counter is ready before the client
    // exists and outlives it.
    ApiClient api;
};

// Runs the call through guard and hands back the ApiException it ended with. A call that succeeds
// is recorded as a test failure and gives no value, so callers check the result before reading it.
// Exceptions of other types pass through to the test.
template <typename T>
std::optional<ApiException> apiFailureOf(QCoro::Task<T> task, std::chrono::milliseconds bound = 10s) {
    try {
        runTask(guard(std::move(task)), bound);
        ADD_FAILURE() << "call succeeded";
    } catch (const ApiException& error) {
        return error;
    }
    return std::nullopt;
}

// Builds the error for an answer with a bad status. With jsonType false the body text is kept but
// no parsed JSON is attached, as for an answer sent as plain text.
HttpError answered(int status, std::string body, bool jsonType = true) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    if (jsonType) {
        // The last argument turns parse exceptions off: a body that is not JSON, such as an empty
        // one, comes back as discarded and is not attached.
        auto parsed = platform::http::Json::parse(response.body, nullptr, false);
        if (!parsed.is_discarded()) response.json = std::move(parsed);
    }
    response.request = Request("GET", "/things");
    return HttpError::badStatus(std::move(response));
}

}  // namespace

TEST(BudgetApiException, BuiltFromAFailedExchange) {
    struct Case {
        const char* name;
        HttpError failure;
        // No value when the exchange ended without an answer, which is also when the offline text
        // is used.
        std::optional<int> status;
        std::string message;
        FieldErrors errors;
        // The first message of the first field, or the general message when that field has none.
        std::string firstError;
    };
    const std::string offline = "No connection. Your changes are saved on this device.";
    // Fields keep the order of the body: "zeta" comes first, so its "taken" is the first error,
    // where sorting would give "1" from "codes". The number in "age" is no list and is dropped,
    // while the 1 inside "codes" becomes text. When "email" has an empty list, the first error is
    // "Nope." and not the "x" of the next field.
    const std::vector<Case> cases{
        {"refused", HttpError::transport(ErrorKind::ConnectionRefused, Request("GET", "/x")), std::nullopt, offline, {},
         offline},
        {"time-out", HttpError::transport(ErrorKind::ReceiveTimeout, Request("GET", "/x")), std::nullopt, offline, {},
         offline},
        {"cancelled", HttpError::transport(ErrorKind::Cancelled, Request("GET", "/x")), std::nullopt, offline, {},
         offline},
        {"no body", answered(500, ""), 500, "Request failed (500).", {}, "Request failed (500)."},
        {"empty message keeps the status text; errors read in order",
         answered(422, R"({"message":"","errors":{"zeta":"taken","age":5,"codes":[1,"x"],"name":["short"]}})"), 422,
         "Request failed (422).", {{"zeta", {"taken"}}, {"codes", {"1", "x"}}, {"name", {"short"}}}, "taken"},
        {"first field without messages", answered(422, R"({"message":"Nope.","errors":{"email":[],"name":["x"]}})"),
         422, "Nope.", {{"email", {}}, {"name", {"x"}}}, "Nope."},
        {"message not a text", answered(409, R"({"message":7})"), 409, "Request failed (409).", {},
         "Request failed (409)."},
        {"errors not an object", answered(422, R"({"message":"Bad.","errors":["x"]})"), 422, "Bad.", {}, "Bad."},
        {"body a list", answered(400, R"([{"message":"x"}])"), 400, "Request failed (400).", {},
         "Request failed (400)."},
        {"body a text", answered(400, R"("x")"), 400, "Request failed (400).", {}, "Request failed (400)."},
        {"JSON sent as plain text", answered(403, R"({"message":"Not yours."})", false), 403, "Not yours.", {},
         "Not yours."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = ApiException::from(c.failure);
        EXPECT_EQ(e.statusCode(), c.status);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.errors(), c.errors);
        EXPECT_EQ(e.firstError(), c.firstError);
    }
}

TEST(BudgetApiClient, SetsUpTheClientAndSendsTheBearerToken) {
    BudgetServer server;
    // Accepts the starting token, so the call succeeds without a refresh and the first recorded
    // request is the one under test.
    server.valid = "Bearer access-0";
    Client client(server.http);

    const auto reply = runTask(guard(client.api.http().get("/things")));
    EXPECT_EQ(reply.status, 200);
    const auto sent = server.http.requests().at(0);
    EXPECT_EQ(sent.header("Authorization"), "Bearer access-0");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");

    const auto& options = client.api.http().options();
    EXPECT_EQ(options.connectTimeout, 10s);
    EXPECT_EQ(options.receiveTimeout, 20s);
    // Without an address of its own the client uses the default one. Nothing is sent here.
    EXPECT_EQ(ApiClient(client.tokens, {}).http().options().baseUrl, ApiClient::defaultBaseUrl());
}

// A 401 from these paths is the answer to the login itself and not a sign of an expired token, so
// it has to reach the caller with the server's own message.
TEST(BudgetApiClient, AuthPathsCarryNoTokenAndAreNeverRefreshed) {
    for (const char* path : {"/auth/login", "/auth/register", "/auth/refresh", "/auth/logout"}) {
        SCOPED_TRACE(path);
        FakeServer server;
        server.on("POST", "/api/v1/auth/.*", Reply::json(401, {{"message", "Wrong login or password."}}));
        // The client has a session, so the missing header below is due to the path and not to an
        // empty store.
        Client client(server);

        const auto error = apiFailureOf(client.api.http().post(path, json::object()));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 401);
        EXPECT_EQ(error->message(), "Wrong login or password.");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);  // no refresh, no replay
        EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
        EXPECT_EQ(client.deadSessions, 0);
        EXPECT_EQ(client.tokens->session, startSession());
    }
}

// The first attempt goes out with "access-0" and gets a 401, the refresh trades "refresh-0" for
// the "-1" pair, and the second attempt carries "access-1". The caller sees only the final 200.
TEST(BudgetApiClient, ExpiredTokenIsRefreshedAndTheRequestReplayed) {
    BudgetServer server;
    Client client(server.http);

    const auto reply = runTask(guard(client.api.http().get("/things")), 5s);
    EXPECT_EQ(reply.status, 200);
    const auto things = server.http.requests("GET", "/api/v1/things");
    ASSERT_EQ(things.size(), 2u);
    EXPECT_EQ(things[0].header("Authorization"), "Bearer access-0");
    EXPECT_EQ(things[1].header("Authorization"), "Bearer access-1");

    const auto refresh = server.http.requests("POST", "/api/v1/auth/refresh").at(0);
    // The refresh token travels in the body alone; the expired access token is not sent along.
    EXPECT_EQ(refresh.json(), json({{"refresh_token", "refresh-0"}}));
    EXPECT_EQ(refresh.header("Authorization"), std::nullopt);
    EXPECT_EQ(refresh.header("Accept"), "application/json");

    // Both tokens are replaced together and the user stays the same.
    EXPECT_EQ(client.tokens->session, startSession().copyWith("access-1", "refresh-1"));
    EXPECT_EQ(client.deadSessions, 0);
}

TEST(BudgetApiClient, WithoutASessionNothingCarriesATokenAndNothingRefreshes) {
    BudgetServer server;
    Client client(server.http, false);

    const auto error = apiFailureOf(client.api.http().get("/things"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(error->message(), "Unauthenticated.");
    const auto requests = server.http.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    // Calling the refresh directly gives no session either, and the count below is still 1 because
    // it sent nothing.
    EXPECT_EQ(runTask(client.api.refreshSession()), std::nullopt);
    EXPECT_EQ(server.http.requestCount(), 1u);
    // There was no session to lose, so none is reported as dead.
    EXPECT_EQ(client.deadSessions, 0);
}

TEST(BudgetApiClient, RefreshAnswerWithoutBothTokensFailsTheCallAndKeepsTheStore) {
    // A missing token, a token that is not text, and a body that is not an object.
    const std::vector<json> answers{
        {{"access_token", "only-this"}},
        {{"access_token", "a"}, {"refresh_token", 5}},
        json::array({"a", "b"}),
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.dump());
        BudgetServer server;
        // Takes the place of the refresh handler set up by BudgetServer; "/things" still answers
        // 401, which is what leads the guarded call into the refresh.
        server.http.on("POST", "/api/v1/auth/refresh", Reply::json(200, answer));
        Client client(server.http);

        EXPECT_THROW(runTask(client.api.refreshSession()), RefreshFormatError);
        // guard lets an error that is not the HTTP client's pass unchanged.
        EXPECT_THROW(runTask(guard(client.api.http().get("/things"))), RefreshFormatError);
        // An unreadable answer says nothing about whether the session is still good, so the user
        // stays signed in with the old tokens.
        EXPECT_EQ(client.tokens->session, startSession());
        EXPECT_EQ(client.tokens->writes, 0);
        EXPECT_EQ(client.deadSessions, 0);
    }
}

// refreshSession is virtual, and the client must go through the override when it meets a 401, not
// through its own request to the server.
TEST(BudgetApiClient, ASubclassRefreshIsWhatTheReplayUses) {
    class OwnRefresh : public ApiClient {
    public:
        using ApiClient::ApiClient;
        int calls = 0;
        QCoro::Task<std::optional<StoredSession>> refreshSession() override {
            ++calls;
            // Like the workspace's, it stores what it got: the replay's request step
            // reads the token from the store.
            std::optional<StoredSession> session = startSession().copyWith("from-host");
            auto store = tokenStore();
            co_await store->write(*session);
            co_return session;
        }
    };
    BudgetServer server;
    // Only the token written by the override is accepted, so the 200 shows that the replay read it
    // from the store.
    server.valid = "Bearer from-host";
    auto tokens = std::make_shared<MemoryTokenStore>();
    tokens->session = startSession();
    OwnRefresh client(tokens, {}, server.http.baseUrl() + "/api/v1");

    EXPECT_EQ(runTask(guard(client.http().get("/things")), 5s).status, 200);
    EXPECT_EQ(client.calls, 1);
    // The server's own refresh path was not used at all.
    EXPECT_EQ(server.http.requests("POST", "/api/v1/auth/refresh").size(), 0u);
}

// guard turns the HTTP client's errors into ApiException and leaves results and all other
// exceptions as they are.
TEST(BudgetGuard, PassesResultsAndOtherErrorsThrough) {
    auto value = []() -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(runTask(guard(value())), 7);

    auto typeError = []() -> QCoro::Task<int> {
        // Reading a number as a string makes the JSON library throw its type_error inside the
        // task.
        const json number = 5;
        co_return static_cast<int>(number.get<std::string>().size());
    };
    EXPECT_THROW(runTask(guard(typeError())), json::type_error);

    auto offline = []() -> QCoro::Task<> {
        throw HttpError::transport(ErrorKind::ConnectionRefused, Request("GET", "/x"));
        // Never reached, but it makes the lambda a coroutine. Without it the throw would happen
        // while calling offline(), before guard had a task to watch.
        co_return;
    };
    try {
        runTask(guard(offline()));
        ADD_FAILURE() << "no exception";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), std::nullopt);
        EXPECT_EQ(e.message(), "No connection. Your changes are saved on this device.");
    }
}
