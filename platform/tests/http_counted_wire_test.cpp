// The wire of our own that counts every byte of an answer: its parser on every framing,
// and the exchange against a live server, friendly and hostile.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include "http_test_support.h"
#include "platform/http/answer_parser.h"
#include "platform/http/cancel_token.h"
#include "platform/http/http_client.h"
#include "platform/http/network_transport.h"
#include "testkit/fake_account_server.h"
#include "testkit/hostile_server.h"
#include "testkit/run_task.h"

using namespace std::chrono_literals;
using namespace platform::http;
using http_test::failureOf;
using testkit::HostileServer;
using testkit::Reply;
using State = AnswerParser::State;

namespace {

// Holds its own copy of the parser's results, because the parser is local to parse() and is gone
// when the assertions run.
struct Parsed {
    State state;
    int status;
    std::string body;
    bool oversized;
};

// Fed whole, or one byte at a time: the outcome must not depend on how the bytes arrive.
Parsed parse(const std::string& wire, bool byteWise, std::uint64_t bound = 0, bool closeAtEnd = false) {
    // The framing table passes a bound of 0 and still expects bodies such as "hello" in full, so 0
    // has to mean no limit and not a limit of zero bytes.
    AnswerParser parser(bound, false);
    if (byteWise) {
        // The view points at the loop's own copy of the character and is valid only during this
        // feed() call, so the parser has to take the byte before it returns. Feeding also goes on
        // after the parser has finished or failed, and those late bytes must not change the
        // outcome.
        for (char c : wire) parser.feed(std::string_view(&c, 1));
    } else {
        parser.feed(wire);
    }
    // The close is the normal end of a body that announces no length, so "all of it" becomes a
    // finished answer. With 4 of 10 announced bytes, or inside a chunk, the same call has to turn
    // the state to failed.
    if (closeAtEnd) parser.close();
    return {parser.state(), parser.status(), parser.body(), parser.oversized()};
}

// Each call builds a new transport, so two clients made with it share no connection state.
std::shared_ptr<NetworkTransport> counted() {
    return std::make_shared<NetworkTransport>(NetworkTransport::Wire::counted);
}

// With every status accepted, a 401 or 500 comes back as a Response and not as a thrown HttpError,
// which lets the tests read its oversized flag. The default bound is 1,048,576 bytes, well above
// the 300000 of the streamed body.
BaseOptions everyStatus(std::uint64_t bound = 1 << 20) {
    BaseOptions options;
    options.acceptEveryStatus = true;
    options.maxAnswerBytes = bound;
    return options;
}

}  // namespace

TEST(AnswerParser, ReadsEveryFramingHoweverTheBytesArrive) {
    struct Case {
        const char* what;
        std::string wire;
        bool closeAtEnd;
        // The status below is compared only for rows that end in done, so the 200 or 0 written in
        // a failed row is not asserted.
        State state;
        int status;
        std::string body;
    };
    // A length of 5 ends the first body after "hello" and leaves " and more" out. In the chunked
    // row, size 5 gives "hello", size 1 gives "!", and size 0 ends the data, so the trailer line
    // never reaches the body. The 204 row finishes at its blank line although it announces 10
    // bytes, because that status has no body.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", false, State::done, 200, "hello"},
        {"chunked with extensions and trailers",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
         "5;name=x\r\nhello\r\n1\r\n!\r\n0\r\nX-Trailer: 1\r\n\r\n",
         false, State::done, 201, "hello!"},
        {"interim answers first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
                                  "HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n\r\n{}",
         false, State::done, 401, "{}"},
        {"until the close", "HTTP/1.0 200 OK\r\n\r\nall of it", true, State::done, 200, "all of it"},
        {"no body", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false, State::done, 204, ""},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", true, State::failed, 200, ""},
        {"chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", true, State::failed, 200, ""},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::failed, 200, ""},
        {"chunk longer than its size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", false,
         State::failed, 200, ""},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", false, State::failed, 0, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, State::failed, 0, ""},
        {"head never ends", "HTTP/1.1 200 OK\r\nX: " + std::string(AnswerParser::kMaxHeadBytes, 'a'), false,
         State::failed, 0, ""},
    };
    for (const auto& c : cases) {
        for (bool byteWise : {false, true}) {
            const auto parsed = parse(c.wire, byteWise, 0, c.closeAtEnd);
            EXPECT_EQ(parsed.state, c.state) << c.what << (byteWise ? " (byte-wise)" : "");
            if (c.state == State::done) {
                EXPECT_EQ(parsed.status, c.status) << c.what;
                EXPECT_EQ(parsed.body, c.body) << c.what;
            } else {
                // A failed parse must not hand out the part that did arrive: "half" and "hel" were
                // received before the failure, yet the body reads empty.
                EXPECT_EQ(parsed.body, "") << c.what;
            }
        }
    }
}

TEST(AnswerParser, StopsAtTheBoundOnEveryFraming) {
    // One byte more than the bound of 99 used below.
    const std::string big(100, 'x');
    // Chunk sizes are hexadecimal, so 40 announces 64 bytes. The first chunk fits under 99 and the
    // second brings the sum to 128, so this text is caught only if the count runs on across
    // chunks.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'x') +
                                "\r\n40\r\n" + std::string(64, 'x') + "\r\n";
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n",  // refused on the announced length alone
        "HTTP/1.1 401 Unauthorized\r\n\r\n" + big,        // until the close
        chunked,                                           // never ends: no last chunk
    };
    for (const auto& wire : cases) {
        for (bool byteWise : {false, true}) {
            // The end of the connection is not reported here, so the text without a length can
            // reach done only through the bound.
            const auto parsed = parse(wire, byteWise, 99);
            // Passing the bound counts as done with a flag, not as failed: the status is still
            // usable and only the body is dropped.
            EXPECT_EQ(parsed.state, State::done) << wire.substr(0, 30);
            EXPECT_TRUE(parsed.oversized) << wire.substr(0, 30);
            EXPECT_EQ(parsed.body, "") << wire.substr(0, 30);
        }
    }
    // Exactly at the bound is still an answer.
    const auto atBound = parse("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n" + std::string(99, 'y'), false, 99);
    // The bound is inclusive: 99 bytes pass with a bound of 99, while the 100 announced above do
    // not.
    EXPECT_FALSE(atBound.oversized);
    EXPECT_EQ(atBound.body.size(), 99u);
}

TEST(HttpCountedWire, SendsTheRequestAsWrittenAndReadsEachFraming) {
    testkit::FakeServer server;
    server.on("POST", "/api/v1/auth/login", Reply::json(201, {{"ok", true}}));
    Reply streamed = Reply::text(200, {}, "application/octet-stream");
    streamed.mode = Reply::Mode::Stream;
    streamed.streamBytes = 300000;  // chunked, five chunks and a piece
    server.on("GET", "/stream", streamed);
    BaseOptions options = everyStatus();
    // The prefix belongs to the base, so the path "/auth/login" goes out as "/api/v1/auth/login",
    // the route registered above.
    options.baseUrl = server.baseUrl() + "/api/v1";
    HttpClient client(options, counted());

    Request request("POST", "/auth/login");
    // The value holds a space and an ampersand on purpose. Sent unescaped, the ampersand would
    // start a new parameter and the server would no longer read "a b&c".
    request.query = {{"next", "a b&c"}};
    request.headers.set("X-Device", "PC 1");
    request.body = Json{{"login", "ana@example.com"}};
    const auto answer = testkit::runTask(client.fetch(request), 20s);
    EXPECT_EQ(answer.status, 201);
    // An assert and not an expect, because the next line dereferences the JSON.
    ASSERT_TRUE(answer.json);
    EXPECT_EQ((*answer.json)["ok"], true);
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.param("next"), "a b&c");
    EXPECT_EQ(sent.header("X-Device"), "PC 1");
    // The test sets no such header, so it comes from the client's side. Identity asks for an
    // uncompressed answer, which makes the counted bytes the body's own.
    EXPECT_EQ(sent.header("Accept-Encoding"), "identity");
    EXPECT_EQ(sent.json(), (Json{{"login", "ana@example.com"}}));

    // An absolute address stands in place of the base, which is needed because "/stream" is
    // registered outside the "/api/v1" prefix.
    const auto body = testkit::runTask(client.fetch(Request("GET", server.baseUrl() + "/stream")), 20s);
    EXPECT_EQ(body.status, 200);
    EXPECT_EQ(body.body, std::string(300000, ' '));
}

TEST(HttpCountedWire, EndlessAnswersStopNearTheBoundWhateverTheirStatusOrType) {
    for (int status : {200, 401, 500}) {
        for (const char* type : {"application/json", "application/octet-stream"}) {
            // A new server for each of the six combinations, so streamedBytes() counts one answer
            // only.
            HostileServer hostile;
            Reply endless = HostileServer::endless(type);
            endless.status = status;
            // That is 1 GiB, about 31 times what the last check allows, so a client that read to
            // the end could not pass.
            endless.streamBytes = 1ull << 30;
            hostile.server().on("POST", "/auth/login", endless);
            HttpClient client(everyStatus(1 << 20), counted());
            Request request("POST", hostile.baseUrl() + "/auth/login");
            request.body = Json::object();
            const auto answer = testkit::runTask(client.fetch(request), 60s);
            EXPECT_EQ(answer.status, status) << type;
            EXPECT_TRUE(answer.oversized) << status << " " << type;
            EXPECT_TRUE(answer.body.empty()) << status << " " << type;
            // The server counts what it wrote, which includes bytes still in the socket buffers
            // when the client gives up. Hence the limit is the 1 MiB bound plus 32 MiB of slack.
            EXPECT_LT(hostile.server().streamedBytes(), (1u << 20) + (32ull << 20)) << status << " " << type;
        }
    }
}

TEST(HttpCountedWire, FailuresWithoutAnAnswerKeepTheirKinds) {
    testkit::FakeServer server;
    server.on("GET", "/hang", Reply::hang());
    server.on("GET", "/drop", Reply::drop());
    server.on("GET", "/drip", HostileServer::drip(50ms));

    BaseOptions quick;
    // The limit is on waiting for data, and "/hang" sends none. The 30s given to failureOf is far
    // longer, so the client's own timeout has to end the call.
    quick.receiveTimeout = 300ms;
    HttpClient hanging(quick, counted());
    auto error = failureOf(hanging.get(server.baseUrl() + "/hang"), 30s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::ReceiveTimeout);

    BaseOptions dripping;
    // Bytes keep arriving every 50ms, so the silence between them stays short. The deadline
    // measures the whole call and ends it regardless.
    dripping.deadline = 500ms;
    HttpClient dripClient(dripping, counted());
    error = failureOf(dripClient.get(server.baseUrl() + "/drip"), 30s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::Deadline);

    HttpClient client({}, counted());
    error = failureOf(client.get(server.baseUrl() + "/drop"), 30s);
    ASSERT_TRUE(error);
    // A dropped exchange has no kind of its own and falls under Other, unlike the refused
    // connection checked next.
    EXPECT_EQ(error->kind(), ErrorKind::Other);
    error = failureOf(client.get(testkit::FakeAccountServer::unreachableOrigin() + "/x"), 30s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::ConnectionRefused);

    CancelToken cancel;
    Request request("GET", server.baseUrl() + "/hang");
    // The request gets a copy of the token, and cancel() is called on the original, so both must
    // share one state for the call to notice.
    request.cancelToken = cancel;
    auto running = client.fetch(request);
    // The timer can fire only while an event loop runs, which happens inside failureOf, so the
    // call is already under way when it is cancelled. The lambda refers to the local token, which
    // outlives the wait.
    QTimer::singleShot(50ms, [&] { cancel.cancel(); });
    error = failureOf(std::move(running), 30s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::Cancelled);
    // The clients were declared after the server and are destroyed before it, so without this line
    // nothing would stop the server while they still exist.
    server.stop();
}
