// The HTTP client against a hostile server: redirects that try to carry a request to
// another origin, answers that drip forever, answers that never end.

#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <gtest/gtest.h>

#include <vector>

#include "http_test_support.h"
#include "platform/http/error_body.h"
#include "platform/http/http_client.h"
#include "platform/http/network_transport.h"
#include "testkit/hostile_server.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace std::chrono_literals;
using namespace platform::http;
using http_test::failureOf;
using testkit::HostileServer;
using testkit::Reply;

namespace {

// What the server may get onto the wire beyond the bound before the abort lands: the
// socket buffers of both ends on the loopback.
constexpr std::uint64_t kWireSlack = 32ull << 20;

// Carries both a bearer header and credentials in the body, so a redirect followed to the wrong
// place would give away both.
Request post(const std::string& url) {
    Request request("POST", url);
    request.headers.set("Authorization", "Bearer secret-token");
    request.body = Json{{"login", "ana@example.com"}, {"password", "hunter2"}};
    return request;
}

}  // namespace

// Checks the decision function by itself, with no server: the addresses are only compared and
// never opened.
TEST(HttpRedirectPolicy, FollowsOnlyWhatIsNotLessSafe) {
    struct Case {
        const char* what;
        const char* method;
        bool withBody;
        RedirectPolicy policy;
        const char* from;
        const char* to;
        bool follows;
    };
    // Under SameOrigin a difference in scheme, host or port alone is enough to refuse. NotLessSafe
    // lets a GET change host or move from http to https, but never from https to http, even on the
    // same host. The PUT row has no body and is still refused, so the method counts and not only
    // the presence of a body.
    const Case cases[] = {
        {"same origin", "GET", false, RedirectPolicy::SameOrigin, "https://a.test/x", "https://a.test/y", true},
        {"same origin, body", "POST", true, RedirectPolicy::SameOrigin, "https://a.test/x", "https://a.test/y", true},
        {"other host", "GET", false, RedirectPolicy::SameOrigin, "https://a.test/x", "https://b.test/x", false},
        {"other port", "GET", false, RedirectPolicy::SameOrigin, "http://127.0.0.1:1/x", "http://127.0.0.1:2/x",
         false},
        {"https to http, same host", "GET", false, RedirectPolicy::SameOrigin, "https://a.test/x",
         "http://a.test/x", false},
        {"download to another host", "GET", false, RedirectPolicy::NotLessSafe, "https://a.test/x",
         "https://cdn.test/x", true},
        {"download from http to https", "GET", false, RedirectPolicy::NotLessSafe, "http://a.test/x",
         "https://cdn.test/x", true},
        {"download to http", "GET", false, RedirectPolicy::NotLessSafe, "https://a.test/x", "http://cdn.test/x",
         false},
        {"download to http, same host", "GET", false, RedirectPolicy::NotLessSafe, "https://a.test/x",
         "http://a.test/x", false},
        {"post elsewhere", "POST", true, RedirectPolicy::NotLessSafe, "https://a.test/x", "https://b.test/x", false},
        {"put without body elsewhere", "PUT", false, RedirectPolicy::NotLessSafe, "https://a.test/x",
         "https://b.test/x", false},
        {"other scheme", "GET", false, RedirectPolicy::NotLessSafe, "https://a.test/x", "ftp://a.test/x", false},
    };
    for (const auto& c : cases) {
        Request request(c.method, c.from);
        if (c.withBody) request.body = Json{{"a", 1}};
        request.redirects = c.policy;
        EXPECT_EQ(redirectAllowed(request, QUrl(QString::fromUtf8(c.from)), QUrl(QString::fromUtf8(c.to))), c.follows)
            << c.what;
    }
}

TEST(HttpRedirectPolicy, ALoginRedirectedToAnotherPortReachesNothing) {
    HostileServer hostile;
    // Statuses 307 and 308 tell a client to repeat the same method and body at the new address, so
    // following them would send the credentials again. The 302 on a GET covers the header alone.
    hostile.server().on("POST", "/auth/login", hostile.awayTo(307, "/auth/login"));
    hostile.server().on("POST", "/auth/refresh", hostile.awayTo(308, "/auth/refresh"));
    hostile.server().on("GET", "/me", hostile.awayTo(302, "/me"));
    HttpClient client;

    for (const char* path : {"/auth/login", "/auth/refresh"}) {
        const auto error = failureOf(client.fetch(post(hostile.baseUrl() + path)));
        ASSERT_TRUE(error) << path;
        // The server did answer, so a refused redirect counts as an answer with a bad status and
        // not as a failure of the connection.
        EXPECT_FALSE(error->isTransportFailure()) << path;
    }
    Request me("GET", hostile.baseUrl() + "/me");
    me.headers.set("Authorization", "Bearer secret-token");
    const auto error = failureOf(client.fetch(me));
    ASSERT_TRUE(error);
    // The redirect that was not followed is reported with its own status.
    EXPECT_EQ(error->status(), 302);
    // Checked once after all three calls, so it fails if even one of them reached the other port.
    EXPECT_TRUE(hostile.captureUntouched());
}

TEST(HttpDeadline, ADrippingAnswerEndsAtTheDeadline) {
    HostileServer hostile;
    hostile.server().on("GET", "/slow", HostileServer::drip(50ms));
    BaseOptions options;
    options.receiveTimeout = 30s;  // every byte comes in time: only the deadline can end it
    options.deadline = 600ms;
    HttpClient client(options);
    const auto error = failureOf(client.get(hostile.baseUrl() + "/slow"), 30s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::Deadline);
    // The deadline counts as a transport failure even though part of an answer had already
    // arrived.
    EXPECT_TRUE(error->isTransportFailure());
    // Shows that the answer was really dripping when the call ended: at one piece per 50ms, 600ms
    // leaves room for about a dozen. A connection that stalled from the start would fail here.
    EXPECT_GT(hostile.server().streamedBytes(), 1u);
}

TEST(HttpDeadline, CoversEveryRedirectTogether) {
    HostileServer hostile;
    hostile.server().on("GET", "/hop", Reply::redirect(302, "/drip"));
    // The time is spent after the hop. If the deadline stopped applying once the redirect was
    // followed, nothing else would end the call, since a piece every 50ms never reaches the 30s
    // receive timeout.
    hostile.server().on("GET", "/drip", HostileServer::drip(50ms));
    BaseOptions options;
    options.receiveTimeout = 30s;
    options.deadline = 600ms;
    HttpClient client(options);
    const auto error = failureOf(client.get(hostile.baseUrl() + "/hop"), 30s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::Deadline);
}

TEST(HttpAnswerSize, AHugeOrEndlessAnswerIsRefusedNearTheBound) {
    struct Case {
        const char* what;
        Reply reply;
    };
    // The first reply can be refused from its announced length before any body is read. The second
    // announces nothing, so the client has to count what arrives.
    const std::vector<Case> cases = {{"announced 100 MB", HostileServer::huge(100ull << 20)},
                                     {"endless, chunked", HostileServer::endless()}};
    for (const auto& c : cases) {
        HostileServer hostile;
        hostile.server().on("GET", "/big", c.reply);
        BaseOptions options;
        options.maxAnswerBytes = 1 << 20;  // small, so a loaded machine moves little
        HttpClient client(options);
        const auto error = failureOf(client.get(hostile.baseUrl() + "/big"), 60s);
        ASSERT_TRUE(error) << c.what;
        // The status is a good 200, so the error is about the body: it is Unreadable and still
        // carries the response, with neither text nor JSON in it.
        EXPECT_EQ(error->kind(), ErrorKind::Unreadable) << c.what;
        ASSERT_TRUE(error->response()) << c.what;
        EXPECT_EQ(error->response()->status, 200) << c.what;
        EXPECT_TRUE(error->response()->body.empty()) << c.what;
        EXPECT_FALSE(error->response()->json) << c.what;
        // The limit comes to 33 MiB, about a third of the announced 100 MiB, so a client that
        // downloaded everything before refusing would fail.
        EXPECT_LT(hostile.server().streamedBytes(), options.maxAnswerBytes + kWireSlack) << c.what;
    }
    // Every client is bounded unless it says otherwise.
    EXPECT_EQ(BaseOptions{}.maxAnswerBytes, 16u << 20);
}

TEST(HttpAnswerSize, ACompressedBodyThatCannotBeUnpackedWhollyIsUnreadable) {
    // 40 MB of filler packs into about 40 KB: Qt's own bomb check stops unpacking it.
    const QByteArray bomb = qCompress(QByteArray(40 << 20, ' ')).mid(4);  // zlib stream, no length prefix
    // qCompress puts a four-byte length before the zlib stream, which mid(4) removes. Keeping the
    // first 12 bytes leaves a valid start, and the 64 bytes of 0xff then spoil the rest, so
    // unpacking begins and fails midway.
    const QByteArray broken = qCompress(QByteArray(4096, 'x')).mid(4).left(12) + QByteArray(64, '\xff');
    for (const auto& [what, packed] : {std::pair{"broken stream", broken}, std::pair{"bomb", bomb}}) {
        HostileServer hostile;
        Reply reply = Reply::text(200, packed.toStdString(), "application/octet-stream");
        // In HTTP, "deflate" means a zlib stream, which is what remains of qCompress output
        // without its prefix.
        reply.headers.emplace_back("Content-Encoding", "deflate");
        hostile.server().on("GET", "/packed", reply);
        BaseOptions options;
        // The packed bomb is about 40 KB and passes this 1 MiB bound on the wire, while its 40 MiB
        // of content does not. The received length alone would not reveal it.
        options.maxAnswerBytes = 1 << 20;
        HttpClient client(options);
        const auto error = failureOf(client.get(hostile.baseUrl() + "/packed"), 60s);
        ASSERT_TRUE(error) << what;
        // Neither body may come through in part: whatever was unpacked before the failure is
        // dropped, as the empty body below shows.
        EXPECT_EQ(error->kind(), ErrorKind::Unreadable) << what;
        ASSERT_TRUE(error->response()) << what;
        EXPECT_TRUE(error->response()->body.empty()) << what;
    }
}

TEST(HttpAnswerSize, AClientThatTakesEveryStatusGetsTheAnswerWithoutItsBody) {
    HostileServer hostile;
    hostile.server().on("POST", "/auth/login", HostileServer::huge(100ull << 20));
    BaseOptions options;
    // This option turns the outcome round: the same huge reply that raises Unreadable for a
    // default client is returned here as a Response, and only the oversized flag tells that its
    // body is missing.
    options.acceptEveryStatus = true;
    options.maxAnswerBytes = 1 << 20;
    HttpClient client(options);
    const auto answer = testkit::runTask(client.fetch(post(hostile.baseUrl() + "/auth/login")), 60s);
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.oversized);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_FALSE(answer.json);
    EXPECT_LT(hostile.server().streamedBytes(), options.maxAnswerBytes + kWireSlack);
}

TEST(HttpAnswerSize, ADownloadStopsPastItsBoundAndLeavesNoFile) {
    testkit::TempDir dir;
    HostileServer hostile;
    hostile.server().on("GET", "/setup.exe", HostileServer::endless());
    HttpClient client;
    Request request("GET", hostile.baseUrl() + "/setup.exe");
    request.responseType = ResponseType::Bytes;
    request.downloadTo = dir.file("setup.part");
    // The client keeps its default bound of 16 MiB, so stopping near 1000 bytes depends on the
    // request's own value taking precedence.
    request.maxAnswerBytes = 1000;
    const auto error = failureOf(client.fetch(request), 60s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::Unreadable);
    // Bytes below the bound may already have been written when the download stops, so the client
    // has to remove the partial file and not merely stop writing.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("setup.part"))));
    EXPECT_LT(hostile.server().streamedBytes(), 1000 + kWireSlack);
}

TEST(HttpDeepJson, ADeepAnswerIsNotReadAndItsErrorBodyReadsEmpty) {
    HostileServer hostile;
    hostile.server().on("GET", "/ok", HostileServer::json(200, HostileServer::deepArray()));
    hostile.server().on("GET", "/bad", HostileServer::json(500, HostileServer::deepObject("message")));
    HttpClient client;
    const auto ok = testkit::runTask(client.get(hostile.baseUrl() + "/ok"));
    EXPECT_EQ(ok.status, 200);
    // Nesting that is too deep does not fail the call: the status stays 200 and the JSON is simply
    // absent, so callers have to test it before use.
    EXPECT_FALSE(ok.json);

    const auto error = failureOf(client.get(hostile.baseUrl() + "/bad"));
    ASSERT_TRUE(error);
    ASSERT_TRUE(error->response());
    EXPECT_EQ(error->status(), 500);
    // The reader has to cope with an answer whose JSON could not be read, and gives back empty
    // fields instead of throwing.
    const ErrorBody body = readErrorBody(*error->response());
    EXPECT_FALSE(body.message);
    EXPECT_TRUE(body.errors.empty());
}
