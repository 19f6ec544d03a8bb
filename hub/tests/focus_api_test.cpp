/*
 * Checks how the Focus client sends a request, renews a rejected token and turns answers into JSON
 * maps or failures. A test scripts what the fake server answers on one probe path, runs the
 * request to its end, then compares the requests the server recorded with the state of the
 * session. Session and server keep their state within a test, so later steps build on the tokens
 * and counts that earlier steps left behind.
 */
#include <atomic>

#include "focus_fixture.h"

using namespace focus_test;
using hub::FocusApiException;
using platform::http::Json;
using testkit::RecordedRequest;
using testkit::Reply;

namespace {

class FocusApiTest : public FocusFixture {
protected:
    void SetUp() override {
        FocusFixture::SetUp();
        signedIn();
    }

    testkit::FakeServer& http() { return server(HubApp::focus).http(); }

    // Filters by path so that counts and indexes such as probes()[1] are not shifted by other
    // requests the server recorded.
    std::vector<RecordedRequest> probes() {
        std::vector<RecordedRequest> found;
        for (auto& request : http().requests())
            if (request.path == "/api/v1/probe") found.push_back(std::move(request));
        return found;
    }

    // A missing header reads as an empty string, so a comparison fails with a readable value.
    static std::string bearer(const RecordedRequest& request) { return request.header("Authorization").value_or(""); }

    // An empty status means the failure carried no HTTP status, as when the server cannot be
    // reached.
    struct Failure {
        std::optional<int> status;
        std::string message;
        bool operator==(const Failure&) const = default;
    };

    // Takes the client as an argument so that an unreachable one can be tried too. A request that
    // succeeds gives the text "no failure", which matches none of the expected failures, and an
    // exception of an unrelated type passes through to the caller.
    Failure failureOfProbe(std::shared_ptr<hub::FocusApi> client) {
        try {
            testkit::runTask(client->request("GET", "/probe"));
        } catch (const FocusApiException& error) {
            return {error.status(), error.message()};
        }
        return {std::nullopt, "no failure"};
    }
};

}  // namespace

TEST_F(FocusApiTest, SendsTheFocusBearerAndDeviceIdAndAnswersOnlyMaps) {
    http().on("POST", "/api/v1/probe", Reply::json(200, {{"saved", true}, {"n", 2}}));
    Json body = Json::object();
    body["rows"] = Json::array({{{"ulid", "a"}}});
    const Json answer = testkit::runTask(api()->request("POST", "/probe", body, {{"updated_since", "2024-05-01T10:00:00.000Z"}}));
    EXPECT_EQ(nlohmann::json(answer), nlohmann::json({{"saved", true}, {"n", 2}}));

    const auto sent = probes().at(0);
    EXPECT_EQ(bearer(sent), "Bearer " + session->tokens(HubApp::focus)->access);
    EXPECT_EQ(sent.header("X-Device-Ulid"), kDeviceUlid);
    EXPECT_EQ(sent.param("updated_since"), "2024-05-01T10:00:00.000Z");
    EXPECT_EQ(sent.json(), nlohmann::json({{"rows", {{{"ulid", "a"}}}}}));

    // Anything but a JSON map reads as an empty one.
    const std::vector<Reply> others{Reply::json(200, nlohmann::json::array({1, 2})), Reply::json(200, "text"),
                                    Reply::text(200, "plain words"), Reply::text(204, "")};
    // Each pass puts a new answer on the same route, and the same empty map is expected for a
    // list, a JSON string, plain text and an empty body.
    for (const auto& reply : others) {
        SCOPED_TRACE(reply.body);
        http().on("GET", "/api/v1/probe", reply);
        EXPECT_EQ(testkit::runTask(api()->request("GET", "/probe")), Json::object());
    }
}

TEST_F(FocusApiTest, A401RefreshesForTheFailedTokenAndReplaysOnce) {
    // The token is copied before the request, because the refresh replaces it in the session.
    const std::string first = session->tokens(HubApp::focus)->access;
    // The handler rejects exactly the first token, so a 200 is possible only if the replay carries
    // a different one.
    http().on("GET", "/api/v1/probe", [first](const RecordedRequest& request) {
        if (bearer(request) == "Bearer " + first) return Reply::json(401, {{"message", "Token expired."}});
        return Reply::json(200, {{"ok", true}});
    });

    EXPECT_EQ(testkit::runTask(api()->request("GET", "/probe")), Json({{"ok", true}}));

    const std::string renewed = session->tokens(HubApp::focus)->access;
    EXPECT_NE(renewed, first);
    // The first probe got the 401 and the second is the replay. A count of three would mean the
    // request was repeated once too often.
    ASSERT_EQ(probes().size(), 2u);
    EXPECT_EQ(bearer(probes()[1]), "Bearer " + renewed);
    EXPECT_EQ(probes()[1].header("X-Device-Ulid"), kDeviceUlid);
    EXPECT_EQ(server(HubApp::focus).requests(Endpoint::refresh).size(), 1u);
    EXPECT_EQ(session->state(HubApp::focus), AppAuthState::signedIn);
}

TEST_F(FocusApiTest, ASecond401FailsWith401AndFocusNeedsSignIn) {
    // The answer is 401 whatever the token, so the renewed one is rejected as well.
    http().on("GET", "/api/v1/probe", Reply::json(401, {{"message", "Sign in again."}}));

    EXPECT_EQ(failureOfProbe(api()), (Failure{401, "Sign in again."}));
    // Two probes and one refresh show that the second 401 ends the attempt and does not start
    // another round.
    EXPECT_EQ(probes().size(), 2u);
    EXPECT_EQ(server(HubApp::focus).requests(Endpoint::refresh).size(), 1u);
    EXPECT_EQ(session->state(HubApp::focus), AppAuthState::needsSignIn);
    EXPECT_FALSE(session->tokens(HubApp::focus));
    // The other apps are left alone.
    EXPECT_EQ(session->state(HubApp::notes), AppAuthState::signedIn);
}

TEST_F(FocusApiTest, FailuresBecomeTheServersMessageOrAStatusText) {
    // The server's message is used only when the body is a JSON map whose message is text.
    // Otherwise the text is built from the status: a 403 with the number 7 as its message gives
    // "Zavrik Focus answered 403."
    const struct {
        const char* name;
        Reply reply;
        Failure expected;
    } cases[] = {
        {"422 with a message", Reply::json(422, {{"message", "That name is taken."}, {"errors", {{"name", {"taken"}}}}}),
         {422, "That name is taken."}},
        {"500 without JSON", Reply::text(500, "<html>oops</html>", "text/html"), {500, "Zavrik Focus answered 500."}},
        {"404 without a message", Reply::json(404, {{"error", "missing"}}), {404, "Zavrik Focus answered 404."}},
        {"403 with a non-text message", Reply::json(403, {{"message", 7}}), {403, "Zavrik Focus answered 403."}},
        {"JSON list body", Reply::json(409, nlohmann::json::array({"message"})), {409, "Zavrik Focus answered 409."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http().on("GET", "/api/v1/probe", c.reply);
        EXPECT_EQ(failureOfProbe(api()), c.expected);
    }
    EXPECT_EQ(failureOfProbe(unreachableApi()), (Failure{std::nullopt, "Can't reach Zavrik Focus."}));
    // None of these touched the session.
    EXPECT_EQ(session->state(HubApp::focus), AppAuthState::signedIn);
    // None of the statuses tried here is a 401, so no refresh may have been asked for.
    EXPECT_TRUE(server(HubApp::focus).requests(Endpoint::refresh).empty());
}

TEST_F(FocusApiTest, SessionFailuresOfTheRefresh) {
    http().on("GET", "/api/v1/probe", Reply::json(401, {{"message", "Token expired."}}));

    // The refresh gets an unusable answer: no status, the session's message.
    server(HubApp::focus).scriptOnce(Endpoint::refresh, testkit::FakeAccountServer::status(500));
    // The refresh failed without being refused, so Focus stays signed in and the next step can
    // still try to refresh.
    EXPECT_EQ(failureOfProbe(api()), (Failure{std::nullopt, "Focus is not available right now."}));
    EXPECT_EQ(session->state(HubApp::focus), AppAuthState::signedIn);

    // The refresh is refused: the sign-in failure passes through unchanged.
    server(HubApp::focus).scriptOnce(Endpoint::refresh, testkit::FakeAccountServer::status(401));
    EXPECT_EQ(failureOf<hub::SignInRequired>(api()->request("GET", "/probe")), "Sign in to Focus again.");
    EXPECT_EQ(session->state(HubApp::focus), AppAuthState::needsSignIn);

    // Without focus tokens nothing is sent at all.
    const auto sent = probes().size();
    // The refused refresh just above left Focus needing sign-in, so this call has to fail before
    // it reaches the network. The unchanged probe count proves it.
    EXPECT_EQ(failureOf<hub::SignInRequired>(api()->request("GET", "/probe")), "Sign in to Focus again.");
    EXPECT_EQ(probes().size(), sent);
}
