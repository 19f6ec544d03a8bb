// The notes REST client: errors, settings, bearer token, session endpoints, refresh and
// replay, all against a scripted server on 127.0.0.1.

#include <stdexcept>

#include <gtest/gtest.h>

#include "notes/data/remote/api_client.h"
#include "testkit/fake_server.h"
#include "testkit/run_task.h"
#include "testkit/short_timeout.h"

using namespace std::chrono_literals;
using namespace notes;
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

// An in-memory token store whose coroutines finish without suspending. The two counters tell a
// store that was left alone from one rewritten with the same session, which comparing the session
// alone would miss.
class MemoryTokenStore : public TokenStore {
public:
    // Empty means signed out. Tests set and read it directly, which leaves both counters as they
    // are.
    std::optional<StoredSession> session;
    int writes = 0;
    int clears = 0;

    QCoro::Task<std::optional<StoredSession>> read() override {
        // A copy: QCoro's return_value moves from any lvalue it is given.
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

// The defaults are the session a Client starts with. The user is fixed, so comparing a whole
// StoredSession with signedIn("access-2", "refresh-2") checks the new tokens and also that the
// user was kept.
StoredSession signedIn(std::string access = "access-1", std::string refresh = "refresh-1") {
    AuthUser user;
    user.ulid = "01HUSER0000000000000000000";
    user.name = "Sam Doe";
    return StoredSession{std::move(access), std::move(refresh), user};
}

// A client on the fake server, counting session-expired calls.
struct Client {
    // The callback captures this, so a Client must stay where it was built: a copy would still
    // count on the old object. The session is put in after api exists, so the tests rely on the
    // client reading the store when a call is made and not at construction.
    explicit Client(FakeServer& server, std::optional<StoredSession> session = signedIn())
        : tokens(std::make_shared<MemoryTokenStore>()),
          api([this] { ++sessionExpired; }, tokens, server.baseUrl() + "/api/v1") {
        tokens->session = std::move(session);
    }

    // Must stay declared before api: members are initialised in declaration order, and api's
    // constructor is handed this pointer.
    std::shared_ptr<MemoryTokenStore> tokens;
    int sessionExpired = 0;
    ApiClient api;
};

// Builds the failure for an answered request without a server. With jsonType false the parsed body
// stays empty even when the text is valid JSON, so ApiException::from has only the raw text to go
// by.
HttpError answered(int status, std::string body, bool jsonType = true) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    if (jsonType) {
        // The false argument makes the parser return a discarded value instead of throwing, so an
        // empty or HTML body just leaves response.json unset.
        auto parsed = Json::parse(response.body, nullptr, false);
        if (!parsed.is_discarded()) response.json = std::move(parsed);
    }
    response.request = Request("GET", "/notes");
    return HttpError::badStatus(std::move(response));
}

// The ApiException a call ends with; a test failure when it succeeds or throws another type.
template <typename T>
std::optional<ApiException> apiFailureOf(QCoro::Task<T> task, std::chrono::milliseconds bound = 10s) {
    // Other exception types are not caught here: they leave the helper and gtest reports them
    // against the running test. An empty result therefore means the call succeeded and the failure
    // is already recorded.
    try {
        runTask(guard(std::move(task)), bound);
        ADD_FAILURE() << "call succeeded";
    } catch (const ApiException& error) {
        return error;
    }
    return std::nullopt;
}

QCoro::Task<int> throwsPlainError() {
    throw std::logic_error("not an HTTP failure");
    // Not reached, yet needed: the co_return makes this function a coroutine. Without it the
    // exception would be thrown at the call itself, before guard has a task to await.
    co_return 0;
}

QCoro::Task<> finishesQuietly() { co_return; }

}  // namespace

TEST(NotesApiException, BuiltFromAFailedExchange) {
    struct Case {
        const char* name;
        HttpError failure;
        // Empty when no answer arrived, as in the two transport cases.
        std::optional<int> status;
        std::string message;
        FieldErrors errors;
        // The first text of the first field in the order of the body, else the message. With title
        // ahead of color it is "Too long."; when email comes first with an empty list it is "Check
        // the form.", although name holds "x".
        std::string firstError;
    };
    const std::string offline = "No connection. Your changes are saved on this device.";
    // A field counts when its value is a list or a text: age 5 and the null flags are dropped,
    // while the number 1 inside codes becomes "1". A message that is absent, empty or not a text
    // gives way to "Request failed" with the status.
    const std::vector<Case> cases{
        {"refused", HttpError::transport(ErrorKind::ConnectionRefused, Request("GET", "/notes")), std::nullopt, offline,
         {}, offline},
        {"time-out", HttpError::transport(ErrorKind::ReceiveTimeout, Request("GET", "/notes")), std::nullopt, offline,
         {}, offline},
        {"status only", answered(500, ""), 500, "Request failed (500).", {}, "Request failed (500)."},
        {"empty message, a list then a single text",
         answered(422, R"({"message":"","errors":{"title":["Too long.","Not unique."],"color":"Unknown colour."}})"),
         422, "Request failed (422).", {{"title", {"Too long.", "Not unique."}}, {"color", {"Unknown colour."}}},
         "Too long."},
        {"first field with an empty list", answered(422, R"({"message":"Check the form.","errors":{"email":[],"name":["x"]}})"),
         422, "Check the form.", {{"email", {}}, {"name", {"x"}}}, "Check the form."},
        {"other kinds skipped, elements as texts",
         answered(422, R"({"message":"Nope.","errors":{"zeta":["taken"],"age":5,"flags":null,"codes":[1,"x"]}})"), 422,
         "Nope.", {{"zeta", {"taken"}}, {"codes", {"1", "x"}}}, "taken"},
        {"errors not an object", answered(400, R"({"message":"Bad.","errors":["x"]})"), 400, "Bad.", {}, "Bad."},
        {"message not a text", answered(409, R"({"message":7})"), 409, "Request failed (409).", {},
         "Request failed (409)."},
        {"body a list", answered(403, R"(["forbidden"])"), 403, "Request failed (403).", {}, "Request failed (403)."},
        {"body not JSON", answered(502, "<html>Bad gateway</html>"), 502, "Request failed (502).", {},
         "Request failed (502)."},
        {"JSON sent as text", answered(404, R"({"message":"Gone."})", false), 404, "Gone.", {}, "Gone."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = ApiException::from(c.failure);
        EXPECT_EQ(e.statusCode(), c.status);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.errors(), c.errors);
        EXPECT_EQ(e.firstError(), c.firstError);
        // Code that catches only std::exception must get the same words as message() gives.
        EXPECT_STREQ(e.what(), c.message.c_str());
    }

    // An exception can also be built by hand, here with a success status. The field text still
    // wins over the message.
    const ApiException direct(201, "Account created. Sign in to continue.", {{"email", {"Check your mail."}}});
    EXPECT_EQ(direct.statusCode(), 201);
    EXPECT_EQ(direct.firstError(), "Check your mail.");
}

TEST(NotesGuard, TurnsHttpFailuresIntoApiExceptionsAndPassesOthersOn) {
    FakeServer server;
    server.on("GET", "/api/v1/notes", Reply::json(200, {{"data", json::array()}}));
    Client client(server);

    // These three calls cover a task with a value, a task without one, and an exception that is no
    // HTTP failure and so has to keep its type.
    EXPECT_EQ(runTask(guard(client.api.http().get("/notes"))).status, 200);
    runTask(guard(finishesQuietly()));
    EXPECT_THROW(runTask(guard(throwsPlainError())), std::logic_error);

    client.api.http().options().baseUrl = "http://127.0.0.1:1/api/v1";  // nothing listens there
    const auto offline = apiFailureOf(client.api.http().get("/notes"));
    ASSERT_TRUE(offline);
    // No status code is what sets a call that got no answer apart from one the server refused.
    EXPECT_EQ(offline->statusCode(), std::nullopt);
    EXPECT_EQ(offline->message(), "No connection. Your changes are saved on this device.");
}

TEST(NotesApiClient, FixesBaseAddressTimeOutsAndJsonHeaders) {
    FakeServer server;
    server.on("GET", "/api/v1/notes", Reply::json(200, json::object()));
    Client client(server);
    runTask(client.api.http().get("/notes"));

    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(client.api.http().options().connectTimeout, 10s);
    EXPECT_EQ(client.api.http().options().receiveTimeout, 20s);
    // Built with an empty callback and no address argument, this client has to take the default
    // address. No request is sent.
    EXPECT_EQ(ApiClient({}, client.tokens).http().options().baseUrl, ApiClient::defaultBaseUrl());
}

// Only the end of the path before any query names a session endpoint: those go out
// without a token and a 401 to them is never refreshed.
TEST(NotesApiClient, SessionEndpointsCarryNoTokenAndAreNeverRefreshed) {
    struct Case {
        const char* path;
        bool sessionEndpoint;
    };
    // The rule is to cut the query, then compare the end of the path. "/auth/logout?all=1" becomes
    // "/auth/logout" and matches; "/notes?from=/auth/login" becomes "/notes" and does not, though
    // the whole text ends in an endpoint.
    const std::vector<Case> cases{
        {"/auth/login?next=%2Fnotes", true},
        {"/v2/clients/auth/login", true},
        {"/auth/register", true},
        {"/auth/refresh", true},
        {"/auth/logout?all=1", true},
        {"/auth/login/help", false},
        {"/notes?from=/auth/login", false},
        {"/auth/me", false},
        {"/notes", false},
    };
    FakeServer server;
    // The catch-all answers the refresh with 401 too, so an attempted refresh ends the session and
    // no replay follows.
    server.on("*", ".*", Reply::json(401, {{"message", "Unauthenticated."}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The cases share one server, so its log is emptied first; otherwise at(0) and the counts
        // would see earlier requests. The client is new for each case because a refused refresh
        // clears its store.
        server.clearRequests();
        Client client(server);
        // The server refuses the refresh outright; only whether it was tried matters here.
        const auto error = apiFailureOf(client.api.http().get(c.path), 5s);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 401);

        const auto first = server.requests().at(0);
        EXPECT_EQ(first.header("Authorization").has_value(), !c.sessionEndpoint);
        const auto refreshes = server.requests("POST", "/api/v1/auth/refresh").size();
        // Here the call under test goes to the refresh path itself, so the total is checked: one
        // request means no refresh followed it.
        if (std::string(c.path).starts_with("/auth/refresh")) {
            EXPECT_EQ(server.requestCount(), 1u);
        } else {
            EXPECT_EQ(refreshes, c.sessionEndpoint ? 0u : 1u);
        }
        // A refused refresh reports the expired session once. A 401 from a session endpoint, such
        // as a failed login, must not report one.
        EXPECT_EQ(client.sessionExpired, c.sessionEndpoint ? 0 : 1);
    }
}

TEST(NotesApiClient, ExpiredTokenIsRefreshedOnceAndTheRequestReplayed) {
    FakeServer server;
    // The answer depends on the token: access-1 gets a 401 and access-2 the data, so a 200 proves
    // that the replay carried the refreshed token.
    server.on("GET", "/api/v1/notes", [](const RecordedRequest& request) {
        if (request.header("Authorization") != "Bearer access-2") return Reply::json(401, {{"message", "Expired."}});
        return Reply::json(200, {{"data", json::array({"n1"})}});
    });
    server.on("POST", "/api/v1/auth/refresh",
              Reply::json(200, {{"access_token", "access-2"}, {"refresh_token", "refresh-2"}, {"user", {{"ulid", "X"}}}}));
    Client client(server);

    const auto answer = runTask(guard(client.api.http().get("/notes")), 5s);
    EXPECT_EQ(answer.status, 200);
    ASSERT_TRUE(answer.json);
    EXPECT_EQ((*answer.json)["data"], json::array({"n1"}));

    const auto notes = server.requests("GET", "/api/v1/notes");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].header("Authorization"), "Bearer access-1");
    EXPECT_EQ(notes[1].header("Authorization"), "Bearer access-2");

    const auto refreshes = server.requests("POST", "/api/v1/auth/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    // The body holds the refresh token and nothing else, and the expired access token is not sent
    // along.
    EXPECT_EQ(refreshes[0].json(), json({{"refresh_token", "refresh-1"}}));
    EXPECT_EQ(refreshes[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(refreshes[0].header("Accept"), "application/json");

    // The user stays the stored one whatever the answer says.
    EXPECT_EQ(client.tokens->session, signedIn("access-2", "refresh-2"));
    EXPECT_EQ(client.sessionExpired, 0);
}

TEST(NotesApiClient, BuiltInRefreshOutcomes) {
    struct Case {
        const char* name;
        Reply reply;
        // When refreshed and cleared are both false, the stored session must be left exactly as it
        // was.
        bool refreshed;
        bool cleared;
    };
    // Only 401 and 422 count as a refusal that signs the user out. A 403, a 500, a dropped
    // connection or an answer without two text tokens keeps the session, so a passing server fault
    // does not cost the user the sign-in.
    const std::vector<Case> cases{
        {"new tokens", Reply::json(200, {{"access_token", "access-2"}, {"refresh_token", "refresh-2"}}), true, false},
        {"refused 401", Reply::json(401, {{"message", "expired"}}), false, true},
        {"refused 422", Reply::json(422, {{"message", "Refresh token invalid."}}), false, true},
        {"forbidden", Reply::json(403, {{"message", "no"}}), false, false},
        {"server error", Reply::json(500, json::object()), false, false},
        {"no answer", Reply::drop(), false, false},
        {"answer not an object", Reply::json(200, json::array({"access-2", "refresh-2"})), false, false},
        {"answer not JSON", Reply::text(200, "ok"), false, false},
        {"refresh token missing", Reply::json(200, {{"access_token", "access-2"}}), false, false},
        {"access token not a text", Reply::json(200, {{"access_token", 2}, {"refresh_token", "refresh-2"}}), false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        server.on("POST", "/api/v1/auth/refresh", c.reply);
        Client client(server);

        // Called without guard: a failed refresh comes back as an empty result, and an exception
        // would end the test here.
        const auto session = runTask(client.api.refreshSession(), 5s);
        // Qt may resend once on a dropped connection, so only "asked" is checked.
        EXPECT_FALSE(server.requests("POST", "/api/v1/auth/refresh").empty());
        EXPECT_EQ(session.has_value(), c.refreshed);
        if (c.refreshed) {
            EXPECT_EQ(session, signedIn("access-2", "refresh-2"));
            EXPECT_EQ(client.tokens->session, session);
        } else if (c.cleared) {
            EXPECT_EQ(client.tokens->session, std::nullopt);
        } else {
            EXPECT_EQ(client.tokens->session, signedIn());
            // Neither count can go below zero, so a sum of zero means neither write nor clear ran.
            // This catches a rewrite of the same session.
            EXPECT_EQ(client.tokens->writes + client.tokens->clears, 0);
        }
        EXPECT_EQ(client.sessionExpired, c.cleared ? 1 : 0);
    }

    FakeServer server;
    Client signedOut(server, std::nullopt);
    // Without a stored session there is no refresh token to send, so the result is empty and the
    // server is not contacted.
    EXPECT_EQ(runTask(signedOut.api.refreshSession()), std::nullopt);
    EXPECT_EQ(server.requestCount(), 0u);
}

