/*
 * Runs FocusPipe against a fake service on a Unix socket in a temporary directory, checking what
 * is sent and how calls end. A test scripts replies by method name, builds a client through the
 * fixture and runs each call to completion, usually folding the result or exception into an
 * Outcome that can be compared field by field. The fixture's options feed the transport when the
 * client is built, so a test that changes them must do so first.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "hub/focus/focus_errors.h"
#include "hub/focus/focus_pipe.h"
#include "platform/pipe/pipe_round_trip.h"
#include "platform/pipe/unix_socket_transport.h"
#include "testkit/fake_focus_service.h"
#include "testkit/hostile_server.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace focus;
using namespace std::chrono_literals;
using nlohmann::json;
using nlohmann::ordered_json;
using testkit::FakeFocusService;
using Reply = FakeFocusService::Reply;

namespace {

// The last part of the name matches the file name of the fixture's socket, which is how a client
// ends up at the fake service.
const std::string kPipe = R"(\\.\pipe\focus)";

// What one call ended with.
struct Outcome {
    // Set on success, even when the service sent no data: then it holds a JSON null, which differs
    // from an unset optional. A refusal sets code and message together instead, and an unreachable
    // service sets unavailable alone.
    std::optional<json> data;
    std::optional<std::string> unavailable;
    std::optional<std::string> code;
    std::optional<std::string> message;
};

Outcome dataOf(json data) {
    Outcome outcome;
    outcome.data = std::move(data);
    return outcome;
}

Outcome unavailableWith(std::string message) {
    Outcome outcome;
    outcome.unavailable = std::move(message);
    return outcome;
}

Outcome refusedWith(std::string code, std::string message) {
    Outcome outcome;
    outcome.code = std::move(code);
    outcome.message = std::move(message);
    return outcome;
}

// Records the thread the call resumes on.
QCoro::Task<json> renameAndNoteThread(FocusPipe* pipe, QThread** resumedOn) {
    // ordered_json keeps insertion order, so id comes before name in the request text that the
    // test compares character by character.
    ordered_json params{{"id", "l1"}, {"name", "Deep work"}};
    // The coroutine keeps bare pointers across this suspension, so the caller must keep the pipe
    // and the resumedOn variable alive until the task ends.
    auto data = co_await pipe->call("blocklist.rename", std::move(params));
    *resumedOn = QThread::currentThread();
    co_return data;
}

// Runs the call to its end and sorts the result by exception type. Other exceptions are not caught
// and fail the test. The default params become a JSON null.
Outcome outcomeOf(FocusPipe& pipe, std::string method, ordered_json params = nullptr) {
    Outcome outcome;
    try {
        outcome.data = testkit::runTask(pipe.call(std::move(method), std::move(params)));
    } catch (const FocusUnavailable& error) {
        outcome.unavailable = error.message();
    } catch (const FocusServiceError& error) {
        outcome.code = error.code();
        outcome.message = error.message();
    }
    return outcome;
}

class FocusPipeTest : public ::testing::Test {
protected:
    // Each call builds a new client with its own transport, so request ids start again at 1.
    std::unique_ptr<FocusPipe> pipe(std::chrono::milliseconds timeout = 10s, std::string name = kPipe) {
        return std::make_unique<FocusPipe>(std::move(name), timeout,
                                           std::make_shared<platform::pipe::UnixSocketTransport>(options));
    }

    // Must stay the first member: members initialize in declaration order, and both socket and
    // options read the directory.
    testkit::TempDir dir;
    std::string socket = dir.file("focus");
    platform::pipe::UnixSocketOptions options = [this] {
        platform::pipe::UnixSocketOptions o;
        o.runtimeDir = dir.path();
        return o;
    }();
};

}  // namespace

TEST_F(FocusPipeTest, SendsOneRequestLineAndResumesOnTheUiThread) {
    FakeFocusService service(socket);
    service.on("blocklist.rename", Reply::ok({{"renamed", true}}));
    auto client = pipe();

    QThread* resumedOn = nullptr;
    EXPECT_EQ(testkit::runTask(renameAndNoteThread(client.get(), &resumedOn)), json({{"renamed", true}}));
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
    // Comparing the raw text pins the field order and spacing as well as the values, and shows
    // that a single request was sent.
    EXPECT_EQ(service.rawRequests(),
              std::vector<std::string>{R"({"id":1,"method":"blocklist.rename","params":{"id":"l1","name":"Deep work"}})"});
}

TEST_F(FocusPipeTest, IdsStartAtOneAndFollowCallOrder) {
    FakeFocusService service(socket);
    for (const char* method : {"a", "b", "c", "d", "e", "f"}) service.on(method, Reply::okWithoutData());
    auto client = pipe();

    for (const char* method : {"a", "b", "c"}) outcomeOf(*client, method);
    // Overlapping calls take their ids when they are made, not when they finish.
    auto d = client->call("d", nullptr);
    auto e = client->call("e", nullptr);
    auto f = client->call("f", nullptr);
    // The tasks are finished in reverse order, so ids handed out on completion would give f the 4
    // and d the 6.
    testkit::runTask(std::move(f));
    testkit::runTask(std::move(e));
    testkit::runTask(std::move(d));

    std::map<std::string, json> idOf;
    // Keyed by method, so the check does not depend on the order in which the overlapping requests
    // arrive. Request 0 below is still certain to be "a", which finished before the next call
    // began.
    for (const auto& request : service.requests()) idOf[request["method"]] = request["id"];
    EXPECT_EQ(idOf, (std::map<std::string, json>{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}}));
    EXPECT_EQ(service.requests()[0]["params"], nullptr);
    EXPECT_EQ(client->nextId(), 7);
}

TEST_F(FocusPipeTest, TurnsEachReplyIntoDataRefusalOrUnavailable) {
    const std::string refused = "Zavrik Focus refused that.";
    struct Case {
        const char* name;
        Reply reply;
        Outcome expected;
    };
    std::vector<Case> cases;
    cases.push_back({"data", Reply::ok({{"a", 1}}), dataOf({{"a", 1}})});
    cases.push_back({"no data is null", Reply::okWithoutData(), dataOf(json())});
    // The ignored bytes contain an ok of false, so reading beyond the first newline could not pass
    // unnoticed.
    cases.push_back({"split over writes, bytes after the line ignored",
                     Reply::ok({{"state", "focusing"}}).followedBy("{\"ok\":false}\ntrailing junk").inParts(7),
                     dataOf({{"state", "focusing"}})});
    cases.push_back({"ok alone false", Reply::envelopeOnly({{"ok", false}}), refusedWith("INTERNAL", refused)});
    // Success needs the boolean true. The text "true" is a refusal, and the data sent with it is
    // dropped.
    cases.push_back({"ok not exactly true", Reply::envelopeOnly({{"ok", "true"}, {"data", 1}}),
                     refusedWith("INTERNAL", refused)});
    cases.push_back({"service code and message", Reply::refuse("STRICT_LOCKED", "Locked."),
                     refusedWith("STRICT_LOCKED", "Locked.")});
    // A numeric code is kept as text, 7 becoming "7", while the null code in the next row falls
    // back to INTERNAL.
    cases.push_back({"numeric code", Reply::refuse(7, "Nope."), refusedWith("7", "Nope.")});
    cases.push_back({"null code, message not a text", Reply::refuse(nullptr, 5), refusedWith("INTERNAL", refused)});
    cases.push_back({"error not an object", Reply::envelopeOnly({{"ok", false}, {"error", "bad"}}),
                     refusedWith("INTERNAL", refused)});
    cases.push_back({"not JSON", Reply::rawBytes("hello there\n"), unavailableWith(FocusUnavailable::unreadable)});
    cases.push_back({"JSON array", Reply::rawBytes("[{\"ok\":true}]\n"), unavailableWith(FocusUnavailable::unreadable)});
    // The empty first line is the whole reply; the valid object after it does not rescue the call.
    cases.push_back({"empty line", Reply::rawBytes("\n{\"ok\":true}\n"), unavailableWith(FocusUnavailable::unreadable)});
    cases.push_back({"nested past the bound", Reply::rawBytes(testkit::HostileServer::deepObject("data") + "\n"),
                     unavailableWith(FocusUnavailable::unreadable)});
    cases.push_back({"closed before answering", Reply::closeEarly(), unavailableWith(FocusUnavailable::closed)});
    // No newline arrived before the close, so this counts as a closed connection rather than an
    // unreadable line.
    cases.push_back({"closed in the middle of the line", Reply::rawBytes("{\"ok\":tr"),
                     unavailableWith(FocusUnavailable::closed)});

    FakeFocusService service(socket);
    for (std::size_t i = 0; i < cases.size(); ++i) service.on("case." + std::to_string(i), cases[i].reply);
    auto client = pipe();
    // One client serves the whole table, so the rows also show that a failed call does not spoil
    // the next one.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Outcome got = outcomeOf(*client, "case." + std::to_string(i));
        const Outcome& want = cases[i].expected;
        EXPECT_EQ(got.data, want.data);
        EXPECT_EQ(got.unavailable, want.unavailable);
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.message, want.message);
    }
}

TEST_F(FocusPipeTest, ReadsAReplyLargerThanOneRead) {
    // Three-byte characters, so some straddle the 64 KiB read boundaries.
    std::string big;
    // This makes 210,000 bytes. 64 KiB is 65,536 bytes, one more than a multiple of 3, so
    // successive boundaries fall at different places within a character and cannot all miss one.
    for (int i = 0; i < 70000; ++i) big += "\xE2\x80\xA6";
    FakeFocusService service(socket);
    service.on("history.list", Reply::ok({{"note", big}}));
    auto client = pipe();

    const Outcome got = outcomeOf(*client, "history.list", ordered_json{{"limit", 30}});
    // ASSERT, because the next line dereferences data.
    ASSERT_TRUE(got.data) << got.unavailable.value_or("");
    EXPECT_EQ((*got.data)["note"], big);
}

TEST_F(FocusPipeTest, AReplyLinePastItsBoundIsUnreadable) {
    FakeFocusService service(socket);
    service.on("history.list", Reply::rawBytes(std::string(platform::pipe::kMaxReplyLine + (1u << 20), 'a')));
    auto client = pipe(30s);
    const Outcome got = outcomeOf(*client, "history.list");
    EXPECT_EQ(got.unavailable, FocusUnavailable::unreadable);
}

TEST_F(FocusPipeTest, SilentServiceGetsTheDeadlineMessageWithoutBlockingTheUi) {
    FakeFocusService service(socket);
    service.on("status.get", Reply::silent());
    auto client = pipe(250ms);

    bool finished = false;
    bool uiRanMeanwhile = false;
    // A zero timer fires once the event loop turns, which here happens while the call is waiting.
    // If the call blocked this thread, finished would already be true by the time the callback
    // could run, or it would not run at all.
    QTimer::singleShot(0, [&] { uiRanMeanwhile = !finished; });
    QElapsedTimer clock;
    clock.start();
    const Outcome got = outcomeOf(*client, "status.get");
    finished = true;

    EXPECT_EQ(got.unavailable, FocusUnavailable::noAnswer);
    EXPECT_GE(clock.elapsed(), 250) << "the deadline ended the wait, not the service";
    EXPECT_TRUE(uiRanMeanwhile);
}

TEST_F(FocusPipeTest, NoServiceIsNotRunning) {
    auto client = pipe();
    // Nothing at the path.
    EXPECT_EQ(outcomeOf(*client, "status.get").unavailable, FocusUnavailable::notRunning);
    EXPECT_FALSE(testkit::runTask(client->present()));

    // A socket left behind by a service that has gone.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_EQ(outcomeOf(*client, "status.get").unavailable, FocusUnavailable::notRunning);
}

TEST_F(FocusPipeTest, BusyPipeGivesUpAfterItsRetries) {
    FakeFocusService service(socket, {.busy = true});
    // Set before pipe() builds the transport. The short pause keeps the retries from slowing the
    // test.
    options.timing.busyPause = 1ms;
    auto client = pipe();

    EXPECT_EQ(outcomeOf(*client, "status.get").unavailable, FocusUnavailable::busy);
    EXPECT_FALSE(testkit::runTask(client->present()));
    EXPECT_TRUE(service.rawRequests().empty());
}

TEST_F(FocusPipeTest, PresentWhenTheServiceAnswersAtAll) {
    FakeFocusService service(socket);
    auto client = pipe();
    service.on("status.get", Reply::ok({{"state", "idle"}}));
    EXPECT_TRUE(testkit::runTask(client->present()));
    // Even a refusal proves that something answered, so present() stays true; a connection closed
    // without a reply does not.
    service.on("status.get", Reply::envelopeOnly({{"ok", false}}));
    EXPECT_TRUE(testkit::runTask(client->present()));
    service.on("status.get", Reply::closeEarly());
    EXPECT_FALSE(testkit::runTask(client->present()));
}

TEST_F(FocusPipeTest, RefusesPipeNamesThatAreNotLocal) {
    // The service is running and would answer status.get, so a bad name that got through would
    // show up as data instead of notRunning.
    FakeFocusService service(socket);
    service.on("status.get", Reply::okWithoutData());
    for (const char* name : {R"(\\server\pipe\focus)", R"(\\.\pipe\..\focus)", R"(\\.\pipe\)", "focus", "/tmp/focus"}) {
        SCOPED_TRACE(name);
        auto client = pipe(10s, name);
        EXPECT_EQ(outcomeOf(*client, "status.get").unavailable, FocusUnavailable::notRunning);
    }
    // The refused names made no connection: a proper call afterwards is the first.
    EXPECT_EQ(outcomeOf(*pipe(), "status.get").data, json());
    // The count covers the clients of the loop too, since they share this one service.
    EXPECT_EQ(service.accepted(), 1);
}

TEST_F(FocusPipeTest, ForeignPeerReceivesNoRequest) {
    FakeFocusService service(socket);
    service.on("account.set_session", Reply::okWithoutData());
    service.on("status.get", Reply::okWithoutData());
    // The fake runs as this user; trusting only someone else makes it a stranger.
    options.trustedPeers = {4242};
    auto client = pipe();

    const Outcome got =
        outcomeOf(*client, "account.set_session", ordered_json{{"access_token", "secret-access"}, {"refresh_token", "r"}});
    // A stranger is reported just like a missing service.
    EXPECT_EQ(got.unavailable, FocusUnavailable::notRunning);
    EXPECT_FALSE(testkit::runTask(client->present()));

    // Waits for both connections, one from the call and one from present(), to end. Checking
    // sooner could find no requests merely because their bytes had not arrived yet.
    ASSERT_TRUE(testkit::waitUntil([&] { return service.finished() == 2; }));
    EXPECT_EQ(service.accepted(), 2);
    EXPECT_TRUE(service.rawRequests().empty());
}
