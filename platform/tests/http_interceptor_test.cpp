// Interceptors: the order of their steps, what they may decide, queued steps, and the
// refresh-and-replay pattern the app clients build on them.

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "http_test_support.h"
#include "platform/http/http_client.h"
#include "testkit/fake_server.h"
#include "testkit/run_task.h"
#include "testkit/short_timeout.h"

using namespace std::chrono_literals;
using namespace platform::http;
using http_test::failureOf;
using http_test::Gate;
using nlohmann::json;
using testkit::FakeServer;
using testkit::Reply;

namespace {

using Log = std::vector<std::string>;

// Logs each step as "<name>:<step> <path>" and adds its name to the request's trail.
class Recorder : public Interceptor {
public:
    // The log is held by reference and shared by the recorders of a test, so their entries form
    // one common order. It must outlive every call that is still running.
    Recorder(std::string name, Log& log) : _name(std::move(name)), _log(log) {}

    // The request is taken by value, so the coroutine owns it even if it is suspended, and what it
    // returns is what the next step receives.
    QCoro::Task<RequestOutcome> onRequest(Request request) override {
        std::string trail = request.headers.get("X-Trail").value_or("");
        _log.push_back(_name + ":request " + request.path + (request.extraIsTrue("zavrik.retried") ? " retried" : ""));
        // Each step appends its name to what the earlier ones left, so a, b and c produce "abc".
        // The server then sees the order independently of the log.
        request.headers.set("X-Trail", trail + _name);
        co_return request;
    }
    QCoro::Task<Response> onResponse(Response response) override {
        _log.push_back(_name + ":answer " + std::to_string(response.status));
        co_return response;
    }
    // Returning nothing means the step does not resolve the error, which then goes on to the next
    // one.
    QCoro::Task<std::optional<Response>> onError(HttpError error) override {
        // An error without an answer has no status, so the text for its kind is logged instead.
        _log.push_back(_name + ":error " + (error.status() ? std::to_string(*error.status()) : describe(error.kind())));
        co_return std::nullopt;
    }

private:
    std::string _name;
    Log& _log;
};

BaseOptions rootOptions(const FakeServer& server) {
    BaseOptions options;
    options.baseUrl = server.baseUrl();
    return options;
}

}  // namespace

TEST(HttpInterceptors, StepsRunInListOrderForAnswersAndFailures) {
    FakeServer server;
    server.on("GET", "/ok", Reply::json(200, json::object()));
    server.on("GET", "/fails", Reply::json(500, json::object()));
    HttpClient client(rootOptions(server));
    Log log;
    client.addInterceptor(std::make_shared<Recorder>("a", log));
    client.addInterceptor(std::make_shared<Recorder>("b", log));
    client.addInterceptor(std::make_shared<Recorder>("c", log));

    testkit::runTask(client.get("/ok"));
    // Answer steps run in the same order as request steps, not in reverse as in nested handlers.
    EXPECT_EQ(log, (Log{"a:request /ok", "b:request /ok", "c:request /ok", "a:answer 200", "b:answer 200",
                        "c:answer 200"}));
    EXPECT_EQ(server.requests()[0].header("X-Trail"), "abc");

    log.clear();
    const auto error = failureOf(client.get("/fails"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 500);
    // A 500 takes the error path only: no step logs an answer for it.
    EXPECT_EQ(log, (Log{"a:request /fails", "b:request /fails", "c:request /fails", "a:error 500", "b:error 500",
                        "c:error 500"}));
}

TEST(HttpInterceptors, StepsCanResolveRejectOrReplace) {
    FakeServer server;
    server.on("GET", "/fails", Reply::json(500, json::object()));

    // Resolves /cached without sending, rejects /blocked, turns a 500 into a 503.
    class Decider : public Interceptor {
    public:
        // Shows the three ways out of a request step: returning a Response resolves the call
        // without sending, throwing rejects it, and returning the request lets it go on.
        QCoro::Task<RequestOutcome> onRequest(Request request) override {
            if (request.path == "/cached") {
                Response cached;
                cached.status = 200;
                cached.body = "from cache";
                // No exchange takes place that could fill in the request, so the step attaches it
                // to its made-up answer.
                cached.request = request;
                co_return cached;
            }
            if (request.path == "/blocked") throw HttpError::transport(ErrorKind::Other, request, "blocked here");
            co_return request;
        }
        QCoro::Task<std::optional<Response>> onError(HttpError error) override {
            // An error without a status never equals 500, so the rejected "/blocked" call passes
            // through unchanged. The match also means there is a response to copy on the next
            // line.
            if (error.status() == 500) {
                Response replaced = *error.response();
                replaced.status = 503;
                // Throwing from an error step puts the new error in place of the old one, for the
                // later steps and for the caller.
                throw HttpError::badStatus(replaced);
            }
            co_return std::nullopt;
        }
    };

    HttpClient client(rootOptions(server));
    Log log;
    // The order matters: the deciding step comes first, so the recorder after it logs only what
    // its decisions let through.
    client.addInterceptor(std::make_shared<Decider>());
    client.addInterceptor(std::make_shared<Recorder>("after", log));

    const auto cached = testkit::runTask(client.get("/cached"));
    EXPECT_EQ(cached.body, "from cache");
    EXPECT_EQ(log, (Log{"after:answer 200"}));  // later request steps skipped, answer steps run

    log.clear();
    const auto blocked = failureOf(client.get("/blocked"));
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->kind(), ErrorKind::Other);
    // The recorder logs the text for the kind Other, not the message "blocked here" that the step
    // gave.
    EXPECT_EQ(log, (Log{"after:error no answer"}));

    log.clear();
    const auto replaced = failureOf(client.get("/fails"));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->status(), 503);
    EXPECT_EQ(log, (Log{"after:request /fails", "after:error 503"}));  // later steps see the replacement

    EXPECT_EQ(server.requestCount(), 1u);  // only /fails went out
}

TEST(HttpInterceptors, ExtraValuesTravelWithTheRequestButAreNeverSent) {
    FakeServer server;
    server.on("POST", "/items", Reply::json(200, json::object()));

    class ExtraReader : public Interceptor {
    public:
        // Public so that the test can read it after the call through the shared pointer it keeps.
        std::optional<json> seen;
        QCoro::Task<RequestOutcome> onRequest(Request request) override {
            // at() throws when the key is missing, so the step itself fails if the caller's value
            // did not travel with the request.
            seen = request.extra.at("hidden");
            request.extra["added"] = "by-step-value";
            co_return request;
        }
    };
    auto reader = std::make_shared<ExtraReader>();
    HttpClient client(rootOptions(server));
    client.addInterceptor(reader);

    Request request("POST", "/items");
    request.body = json{{"a", 1}};
    request.extra["hidden"] = "caller-value";
    request.extra["zavrik.retried"] = true;
    const auto response = testkit::runTask(client.fetch(request));

    EXPECT_EQ(reader->seen, json("caller-value"));
    // The response carries the request as the steps left it, including the value added on the way,
    // and not the one the caller built.
    EXPECT_EQ(response.request.extra.at("added"), "by-step-value");
    const auto sent = server.requests().at(0);
    // Path, query, body and headers are joined into one text, so a single search finds a leak
    // wherever it happened.
    std::string everything = sent.rawPath + "?" + sent.query + "\n" + sent.body;
    for (const auto& [name, value] : sent.headers) everything += "\n" + name + ": " + value;
    for (const char* leak : {"caller-value", "by-step-value", "hidden", "retried"}) {
        EXPECT_EQ(everything.find(leak), std::string::npos) << leak;
    }
}

TEST(HttpInterceptors, PlainStepsOverlapQueuedStepsTakeTurns) {
    // A request step that waits on a gate, like a token read or a proactive refresh.
    class Waiting : public Interceptor {
    public:
        Waiting(Gate& gate, Log& log) : _gate(gate), _log(log) {}
        QCoro::Task<RequestOutcome> onRequest(Request request) override {
            // Written before the wait, with the matching end after it, so the log shows whether
            // calls overlap or follow one another.
            _log.push_back("start " + request.path);
            co_await _gate.wait();
            _log.push_back("end " + request.path);
            co_return request;
        }

    private:
        Gate& _gate;
        Log& _log;
    };
    // Does exactly the same work through an inner Waiting and differs only in its base class, so a
    // difference in the log comes from the queue.
    class QueuedWaiting : public QueuedInterceptor {
    public:
        QueuedWaiting(Gate& gate, Log& log) : _inner(gate, log) {}
        QCoro::Task<RequestOutcome> onRequest(Request request) override {
            // The inner step is awaited to its end, which keeps the queue's turn taken until the
            // gate has let it through.
            co_return co_await _inner.onRequest(std::move(request));
        }

    private:
        Waiting _inner;
    };

    FakeServer server;
    server.on("GET", "/.*", Reply::json(200, json::object()));

    struct Case {
        const char* name;
        bool queued;
        Log expected;
    };
    // Plain steps all start before the gate opens and only then end. Queued ones finish each start
    // and end pair before the next begins.
    const std::vector<Case> cases{
        {"plain", false, {"start /1", "start /2", "start /3", "end /1", "end /2", "end /3"}},
        {"queued", true, {"start /1", "end /1", "start /2", "end /2", "start /3", "end /3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        Log log;
        HttpClient client(rootOptions(server));
        if (c.queued) {
            client.addInterceptor(std::make_shared<QueuedWaiting>(gate, log));
        } else {
            client.addInterceptor(std::make_shared<Waiting>(gate, log));
        }
        auto first = client.get("/1");
        auto second = client.get("/2");
        auto third = client.get("/3");
        // A coroutine call runs at once up to its first suspension, so the count can be read
        // before an event loop turns. Three plain steps already wait at the gate, while in the
        // queued case "/2" and "/3" have not entered their step.
        EXPECT_EQ(gate.waiting(), c.queued ? 1u : 3u);
        // Opened once for all calls: in the queued case the later ones reach the gate only after
        // this line, so it has to stay open for them.
        gate.open();
        testkit::runTask(std::move(first));
        testkit::runTask(std::move(second));
        testkit::runTask(std::move(third));
        EXPECT_EQ(log, c.expected);
    }
}

namespace {

// A server that accepts one bearer token at a time; /auth/refresh hands out the next.
class TokenServer {
public:
    // The handlers capture this and are registered in the constructor body, when the token and the
    // counter already exist. The object has to stay at its address, and the mutex member rules out
    // copying it.
    TokenServer() {
        server.on("POST", "/auth/refresh", [this](const testkit::RecordedRequest&) {
            std::lock_guard lock(_mutex);
            // Each refresh replaces the only valid token: the first hands out "fresh-1", and the
            // second makes "fresh-2" valid and "fresh-1" worthless.
            _valid = "fresh-" + std::to_string(++_refreshes);
            return Reply::json(200, {{"access_token", _valid}});
        });
        server.on("GET", "/items", [this](const testkit::RecordedRequest& request) {
            return authorised(request) ? Reply::json(200, {{"items", json::array()}})
                                       : Reply::json(401, {{"message", "expired"}});
        });
        // Refuses whatever token it is given, so a replay with a fresh one fails as well.
        server.on("GET", "/always-401", Reply::json(401, {{"message", "no"}}));
        // Refuses the first token, then never answers the replay.
        server.on("GET", "/stalls-on-replay", [this](const testkit::RecordedRequest& request) {
            // The stale token gets the 401 that triggers a refresh. The replay carries the valid
            // token and therefore meets the silence.
            return authorised(request) ? Reply::hang() : Reply::json(401, json::object());
        });
    }

    int refreshes() {
        // The same lock as in the handlers, which may run on another thread than the test that
        // reads the counter.
        std::lock_guard lock(_mutex);
        return _refreshes;
    }

    FakeServer server;

private:
    bool authorised(const testkit::RecordedRequest& request) {
        std::lock_guard lock(_mutex);
        return request.header("Authorization") == "Bearer " + _valid;
    }

    std::mutex _mutex;
    // Differs from the "stale" token the clients begin with, so the first request to "/items" is
    // refused until a refresh has taken place.
    std::string _valid = "never-valid";
    int _refreshes = 0;
};

// The app clients' pattern: bearer token on each request; after a 401 one refresh
// (through a separate client on the same transport) and one replay on the same client.
class RefreshAndReplay : public QueuedInterceptor {
public:
    // The client owns this interceptor through a shared pointer, so a plain reference back avoids
    // an ownership cycle. The client has to outlive the steps that use it.
    RefreshAndReplay(HttpClient& client, Log& log) : _client(client), _log(log) {}

    // One token for all calls of the client: a refresh made for one call also changes what later
    // requests send.
    std::string token = "stale";

    QCoro::Task<RequestOutcome> onRequest(Request request) override {
        // Requests under "/auth/" go out without the bearer token. A replay passes here too and
        // gets the current token again.
        if (request.path.find("/auth/") == std::string::npos) request.headers.set("Authorization", "Bearer " + token);
        co_return request;
    }

    QCoro::Task<std::optional<Response>> onError(HttpError error) override {
        // Refers into the error parameter, which lives in the coroutine's frame, so it stays valid
        // across the awaits below.
        const Request& failed = error.request();
        // Three cases are passed on untouched: an error other than 401 or without a status, a
        // failure of the authorisation calls themselves, and a request that was already replayed.
        // Without the last check, a server that keeps answering 401 would cause refresh after
        // refresh.
        if (error.status() != 401 || failed.path.find("/auth/") != std::string::npos ||
            failed.extraIsTrue("zavrik.retried")) {
            co_return std::nullopt;
        }
        _log.push_back("refresh start");
        BaseOptions plain;
        plain.baseUrl = _client.options().baseUrl;
        // This client has no interceptors, so the refresh carries no stale token and triggers
        // neither this step nor the recorders. Sharing the transport keeps it on the same wire as
        // the main client.
        HttpClient refresher(plain, _client.transport());
        Body body = json{{"refresh_token", "r"}};  // built outside co_await: GCC 12 chokes on the braces
        const Response refreshed = co_await refresher.post("/auth/refresh", std::move(body));
        // Stored before the replay is sent, because the replay runs through onRequest, which
        // writes the header from this field.
        token = (*refreshed.json)["access_token"].get<std::string>();
        _log.push_back("refresh end");

        // A copy, since the failed request is const and belongs to the error.
        Request replay = failed;
        // Set before fetching, so that a failure of the replay is recognised in onError and not
        // refreshed again.
        replay.extra["zavrik.retried"] = true;
        replay.headers.set("Authorization", "Bearer " + token);
        // A failing replay throws, which passes its failure on in place of the first.
        co_return co_await _client.fetch(replay);
    }

private:
    HttpClient& _client;
    Log& _log;
};

}  // namespace

TEST(HttpReplay, ReplayPassesEveryInterceptorOnce) {
    TokenServer tokens;
    HttpClient client(rootOptions(tokens.server));
    Log log;
    Log refreshLog;
    // Placed before the refreshing step, so it sees the 401 first and then the whole replay as a
    // separate pass.
    client.addInterceptor(std::make_shared<Recorder>("front", log));
    client.addInterceptor(std::make_shared<RefreshAndReplay>(client, refreshLog));

    const auto response = testkit::runTask(client.get("/items"), 5s);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(tokens.refreshes(), 1);
    // The 200 is logged during the replay's own pass through the interceptors. When that answer
    // then resolves the first call, the front step is not shown it a second time.
    EXPECT_EQ(log, (Log{"front:request /items", "front:error 401", "front:request /items retried",
                        "front:answer 200"}));
    const auto sent = tokens.server.requests("GET", "/items");
    // Stops here on a wrong count, because the next lines index both entries.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer stale");
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer fresh-1");
}

TEST(HttpReplay, ConcurrentUnauthorisedCallsRefreshOneAfterAnother) {
    TokenServer tokens;
    HttpClient client(rootOptions(tokens.server));
    Log refreshLog;
    client.addInterceptor(std::make_shared<RefreshAndReplay>(client, refreshLog));

    auto first = client.get("/items");
    // Started before an event loop has run, so both calls go out with the stale token and both are
    // refused.
    auto second = client.get("/items");
    EXPECT_EQ(testkit::runTask(std::move(first), 5s).status, 200);
    EXPECT_EQ(testkit::runTask(std::move(second), 5s).status, 200);
    // The second call does not reuse the token from the first one's refresh. Its turn in the queue
    // begins only after the first step has finished, replay included, so "fresh-1" is still valid
    // when that replay arrives and is replaced by "fresh-2" afterwards.
    EXPECT_EQ(tokens.refreshes(), 2);
    EXPECT_EQ(refreshLog, (Log{"refresh start", "refresh end", "refresh start", "refresh end"}));
    // Two refused requests and their two replays.
    EXPECT_EQ(tokens.server.requests("GET", "/items").size(), 4u);
}

// The replay's failure must reach the error step that awaits it, not queue behind it.
TEST(HttpReplay, FailingReplaysEndTheCallInsteadOfDeadlocking) {
    struct Case {
        const char* name;
        std::string path;
        // The kind and status expected are those of the replay. In the stalled case there is no
        // status at all, although the first attempt was answered with 401.
        ErrorKind kind;
        std::optional<int> status;
    };
    const std::vector<Case> cases{
        {"replay answered 401 again", "/always-401", ErrorKind::BadStatus, 401},
        {"replay times out", "/stalls-on-replay", ErrorKind::ReceiveTimeout, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TokenServer tokens;
        HttpClient client(rootOptions(tokens.server));
        // Only the replay that the server holds times out; the rest keep seconds.
        testkit::shortTimeoutFor(client, [](const Request& request) {
            // Both conditions are needed: the path alone would also shorten the first attempt, and
            // the flag alone would cover replays to other paths.
            return request.extraIsTrue("zavrik.retried") && request.path == "/stalls-on-replay";
        });
        Log refreshLog;
        client.addInterceptor(std::make_shared<RefreshAndReplay>(client, refreshLog));

        // Two at once: the second waits in the error queue behind the first.
        auto first = client.get(c.path);
        auto second = client.get(c.path);
        // The tasks can be moved but not copied, so the list holds pointers to them and each is
        // moved out when its turn comes.
        for (auto* call : {&first, &second}) {
            // The limit of 5s also bounds a deadlock, so a replay stuck behind its own error step
            // fails the test and does not hang it.
            const auto error = failureOf(std::move(*call), 5s);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), c.kind) << error->what();
            EXPECT_EQ(error->status(), c.status);
            // The error carries the replayed request with its flag, which shows that the replay's
            // failure took the place of the first 401.
            EXPECT_TRUE(error->request().extraIsTrue("zavrik.retried"));
        }
        EXPECT_EQ(tokens.refreshes(), 2);  // one per call, never for a replay
        // Two first attempts and one replay for each, which also shows that the second call was
        // not stuck behind the first.
        EXPECT_EQ(tokens.server.requests("GET", c.path).size(), 4u);
    }
}
