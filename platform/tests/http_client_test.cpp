// The HTTP client against a real server on 127.0.0.1: what goes on the wire, what
// comes back, and how each kind of failure is told apart.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <gtest/gtest.h>

#include "http_test_support.h"
#include "platform/http/http_client.h"
#include "platform/http/network_transport.h"
#include "platform/http/segment.h"
#include "testkit/fake_server.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace std::chrono_literals;
using namespace platform::http;
using http_test::failureOf;
using nlohmann::json;
using testkit::FakeServer;
using testkit::Reply;

namespace {

// Puts /api/v1 into the base address, so a request for /text reaches the server as /api/v1/text,
// the path the handlers are registered under.
BaseOptions optionsFor(const FakeServer& server) {
    BaseOptions options;
    options.baseUrl = server.baseUrl() + "/api/v1";
    return options;
}

// A listening socket on 127.0.0.1 whose accept queue is full, so a new connection
// never completes: the only local way to see a real connect time-out.
class StalledListener {
public:
    StalledListener() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is left at 0, so the system picks a free one and getsockname writes it back
        // into address. The connect below reuses that same struct as its target.
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(_listener, 0) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot set up the stalled listener");
        }
        _port = ntohs(address.sin_port);
        // With a backlog of 0 Linux queues one connection and drops later handshakes.
        _filler = ::socket(AF_INET, SOCK_STREAM, 0);
        // The kernel completes this connect without any accept call. The connection then fills the
        // queue for as long as both sockets stay open, which is why they are closed only in the
        // destructor.
        if (::connect(_filler, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            throw std::runtime_error("cannot fill the stalled listener");
        }
    }
    ~StalledListener() {
        ::close(_filler);
        ::close(_listener);
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    int _listener = -1;
    int _filler = -1;
    int _port = 0;
};

}  // namespace

TEST(HttpClientWire, JsonBodyQueryAndHeadersGoOutAsGiven) {
    FakeServer server;
    server.on("POST", "/api/v1/items/.*", Reply::json(201, {{"ok", true}}));
    BaseOptions options = optionsFor(server);
    options.headers.set("Accept", "application/json");
    options.headers.set("X-Client", "default");
    HttpClient client(options);

    // The slash, question mark, hash, percent sign and space belong to one path segment.
    // Unescaped, the slash would split it and the question mark would start the query; the id goes
    // out as a%2Fb%3Fc%23d%25e%20f.
    Request request("POST", "/items/" + segment("a/b?c#d%e f"));
    // The name q comes twice and both values must arrive. The plus and the ampersand inside the
    // first value would read as a space and a separator if they were not escaped.
    request.query = {{"q", "a+b c&d=é"}, {"empty", ""}, {"q", "second"}};
    request.headers.set("x-client", "own");  // the request's own value wins, any case
    request.body = json{{"name", "Lunch"}, {"amount", 1250}};
    const Response response = testkit::runTask(client.fetch(request));

    EXPECT_EQ(response.status, 201);
    ASSERT_TRUE(response.json);
    EXPECT_EQ((*response.json)["ok"], true);

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rawPath, "/api/v1/items/a%2Fb%3Fc%23d%25e%20f");
    EXPECT_EQ(sent[0].path, "/api/v1/items/a/b?c#d%e f");
    const std::vector<std::pair<std::string, std::string>> params{{"q", "a+b c&d=é"}, {"empty", ""}, {"q", "second"}};
    // Both lists are sorted first, so the check is on the pairs themselves, the repeated q
    // included, and not on their order.
    std::vector<std::pair<std::string, std::string>> received = sent[0].params;
    std::sort(received.begin(), received.end());
    auto expected = params;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(received, expected);
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].header("Accept"), "application/json");
    EXPECT_EQ(sent[0].header("X-Client"), "own");
    EXPECT_EQ(sent[0].json(), (json{{"name", "Lunch"}, {"amount", 1250}}));
}

TEST(HttpClientWire, JsonKeyOrderIsKeptBothWays) {
    FakeServer server;
    server.on("POST", "/login",
              Reply::text(422, R"({"message":"","errors":{"zeta":["z"],"alpha":["a"]}})", "application/json"));
    HttpClient client;
    Request request("POST", server.baseUrl() + "/login");
    Json body;
    body["login"] = "someone";
    body["password"] = "pw";
    request.body = body;
    // Status 422 makes the fetch throw, so the answer's JSON is read from the response that the
    // error carries.
    const auto error = failureOf(client.fetch(request));
    ASSERT_TRUE(error);
    EXPECT_EQ(server.requests().at(0).body, R"({"login":"someone","password":"pw"})");
    std::vector<std::string> keys;
    for (const auto& [key, value] : (*error->response()->json)["errors"].items()) keys.push_back(key);
    // An object sorted by key would give alpha first, so this order shows that the answer kept its
    // own.
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha"}));
}

TEST(HttpClientWire, BodyContentTypes) {
    FakeServer server;
    server.on("*", ".*", Reply::json(200, json::object()));
    HttpClient client(optionsFor(server));
    // This default is what the cases compete with: the request's own type beats it, a raw body's
    // named type beats it too, and a raw body with an empty type leaves it in place.
    client.options().headers.set("Content-Type", "application/json");

    struct Case {
        const char* name;
        Body body;
        std::optional<std::string> ownType;
        std::string expectedType;
    };
    const std::vector<Case> cases{
        {"json keeps an explicit type", json{{"a", 1}}, "application/merge-patch+json", "application/merge-patch+json"},
        {"raw names its own type", RawBody{"\x89PNG", "image/png"}, std::nullopt, "image/png"},
        {"raw without a type keeps the header", RawBody{"x", ""}, std::nullopt, "application/json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each round so that the first recorded request is the one of this case.
        server.clearRequests();
        Request request("PUT", "/thing");
        request.body = c.body;
        if (c.ownType) request.headers.set("Content-Type", *c.ownType);
        testkit::runTask(client.fetch(request));
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.requests()[0].header("Content-Type"), c.expectedType);
    }
}

TEST(HttpClientWire, NonJsonAnswersKeepTheirBytes) {
    FakeServer server;
    // The body would parse, but it is declared as plain text: the declared type decides whether
    // parsing is tried, not the look of the bytes.
    server.on("GET", "/api/v1/text", Reply::text(200, "{\"looks\": \"like json\"}", "text/plain"));
    // Declared as JSON but not valid: the call still succeeds, the parsed value stays empty and
    // the text is kept for the caller.
    server.on("GET", "/api/v1/broken", Reply::text(200, "{not json", "application/json"));
    server.on("GET", "/api/v1/bytes", Reply::json(200, {{"a", 1}}));
    HttpClient client(optionsFor(server));

    const auto text = testkit::runTask(client.get("/text"));
    EXPECT_FALSE(text.json);
    EXPECT_EQ(text.body, "{\"looks\": \"like json\"}");

    const auto broken = testkit::runTask(client.get("/broken"));
    EXPECT_FALSE(broken.json);
    EXPECT_EQ(broken.body, "{not json");

    Request bytes("GET", "/bytes");
    // Asking for bytes turns parsing off even for an answer declared as JSON; the body is complete
    // and can still be parsed by the caller, as the last check does.
    bytes.responseType = ResponseType::Bytes;
    const auto raw = testkit::runTask(client.fetch(bytes));
    EXPECT_FALSE(raw.json);
    EXPECT_EQ(json::parse(raw.body), (json{{"a", 1}}));
}

TEST(HttpClientStatus, BadStatusIsAnAnswerNotATransportFailure) {
    FakeServer server;
    server.on("GET", "/api/v1/missing", Reply::json(404, {{"message", "Not here"}}));
    server.on("GET", "/api/v1/created", Reply::json(201, {{"id", 7}}));
    HttpClient client(optionsFor(server));

    Request request("GET", "/missing");
    request.headers.set("Authorization", "Bearer secret-token-value");
    const auto error = failureOf(client.fetch(request));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::BadStatus);
    EXPECT_FALSE(error->isTransportFailure());
    EXPECT_EQ(error->status(), 404);
    ASSERT_TRUE(error->response());
    EXPECT_EQ((*error->response()->json)["message"], "Not here");
    EXPECT_EQ(error->request().path, "/missing");
    // The error keeps the request it belongs to, and that request holds the header, yet the
    // error's text must not repeat the token.
    EXPECT_EQ(std::string(error->what()).find("secret-token-value"), std::string::npos) << error->what();

    EXPECT_EQ(testkit::runTask(client.get("/created")).status, 201);
}

TEST(HttpClientStatus, EveryStatusIsAnAnswerWhenAsked) {
    FakeServer server;
    server.on("POST", "/api/v1/auth/login", Reply::json(401, {{"message", "Wrong"}}));
    server.on("GET", "/api/v1/down", Reply::text(503, "busy"));
    BaseOptions options = optionsFor(server);
    // Turns 401 and 503 into ordinary return values. What still throws is an exchange that brought
    // no answer at all, as the dropped connection below shows.
    options.acceptEveryStatus = true;
    HttpClient client(options);

    const auto refused = testkit::runTask(client.post("/auth/login", json{{"login", "a"}}));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ((*refused.json)["message"], "Wrong");
    EXPECT_EQ(testkit::runTask(client.get("/down")).status, 503);

    // No answer is still a failure.
    server.on("GET", "/api/v1/gone", Reply::drop());
    const auto error = failureOf(client.get("/gone"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isTransportFailure());
}

TEST(HttpClientFailures, EachKindWithoutAnAnswerIsToldApart) {
    // Taken from a server that is destroyed at the end of the next block. Nothing listens on its
    // port afterwards, so a connect there is refused at once.
    std::string closedUrl;
    {
        FakeServer gone;
        closedUrl = gone.baseUrl();
    }
    FakeServer server;
    server.on("GET", "/dropped", Reply::drop());
    server.on("GET", "/silent", Reply::hang());

    HttpClient client;

    struct Case {
        const char* name;
        std::string url;
        ErrorKind kind;
        bool hangs;  // only this request gets a short receive time-out
    };
    const std::vector<Case> cases{
        {"refused", closedUrl + "/x", ErrorKind::ConnectionRefused, false},
        {"closed without an answer", server.baseUrl() + "/dropped", ErrorKind::Other, false},
        {"no bytes within the receive time-out", server.baseUrl() + "/silent", ErrorKind::ReceiveTimeout, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request request("GET", c.url);
        if (c.hangs) request.receiveTimeout = 200ms;
        const auto error = failureOf(client.fetch(request));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind) << error->what();
        EXPECT_TRUE(error->isTransportFailure());
        // Without an answer there is no status, so code that handles an error must expect it to be
        // empty.
        EXPECT_FALSE(error->status());
    }
}

TEST(HttpClientTimeouts, ConnectTimeoutIsOurOwnTimer) {
    StalledListener stalled;
    HttpClient client;
    client.options().connectTimeout = 5s;
    client.options().receiveTimeout = 5s;

    Request request("GET", stalled.baseUrl() + "/never");
    request.connectTimeout = 150ms;  // the request's own value overrides the client's
    // Only our timer ends a connect as ConnectTimeout; the system's would take minutes.
    const auto error = failureOf(client.fetch(request));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::ConnectTimeout) << error->what();
}

TEST(HttpClientTimeouts, ConnectTimerStopsOnceTheRequestIsOut) {
    FakeServer server;
    // The answer comes well after the connect time-out would have ended the request; the
    // wide ratio keeps a busy machine's late delivery of "request sent" from mattering.
    server.on("GET", "/slow", Reply::json(200, {{"late", true}}).after(1500ms));
    HttpClient client;
    // The answer takes 1500 ms, three times this limit but far inside the 10 s allowed for
    // receiving. A connect timer still running after the request went out would therefore end the
    // call with an error.
    client.options().connectTimeout = 500ms;
    client.options().receiveTimeout = 10s;

    const auto response = testkit::runTask(client.get(server.baseUrl() + "/slow"));
    EXPECT_EQ(response.status, 200);
}

TEST(HttpClientTimeouts, RequestReceiveTimeoutOverridesTheClients) {
    FakeServer server;
    server.on("GET", "/silent", Reply::hang());
    server.on("GET", "/slow", Reply::json(200, {{"late", true}}).after(500ms));
    HttpClient client;
    client.options().receiveTimeout = 10s;

    Request impatient("GET", server.baseUrl() + "/silent");
    impatient.receiveTimeout = 150ms;
    const auto error = failureOf(client.fetch(impatient));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::ReceiveTimeout);

    // Now the roles are swapped: the client's 150 ms would cut off an answer that takes 500 ms,
    // and the request's own 10 s must let it through. Simply taking the smaller of the two limits
    // would pass the first half and fail here.
    client.options().receiveTimeout = 150ms;
    Request patient("GET", server.baseUrl() + "/slow");
    patient.receiveTimeout = 10s;
    EXPECT_EQ(testkit::runTask(client.fetch(patient)).status, 200);
}

TEST(HttpClientCancel, CancelAbortsInFlightAndBeforeSending) {
    FakeServer server;
    server.on("GET", "/wait", Reply::hang());
    HttpClient client;

    CancelToken token;
    Request request("GET", server.baseUrl() + "/wait");
    // The request holds a copy of the token, and the cancel below is called on the original, so
    // copies have to share one state.
    request.cancelToken = token;
    auto call = client.fetch(request);
    // Waits until the server has seen the request; cancelling earlier would only test a call that
    // was not yet on its way.
    ASSERT_TRUE(testkit::waitUntil([&] { return server.requestCount() == 1; }));
    token.cancel();
    const auto error = failureOf(std::move(call), 5s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::Cancelled);

    // A cancelled token stops the next call before anything is sent.
    const auto again = failureOf(client.fetch(request), 5s);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind(), ErrorKind::Cancelled);
    // Still the one request from the first call: the second ended without reaching the server.
    EXPECT_EQ(server.requestCount(), 1u);
}

// A cancelled call ends inside the reply's abort; a caller that then drops its client
// (a pane closed before its first sync) must not delete the reply under that abort.
TEST(HttpClientCancel, TheCallerMayDropTheClientWhenACancelledCallEnds) {
    FakeServer server;
    server.on("GET", "/wait", Reply::hang());
    auto client = std::make_unique<HttpClient>();
    CancelToken token;
    Request request("GET", server.baseUrl() + "/wait");
    request.cancelToken = token;

    bool ended = false;
    // The closure captures nothing, so the coroutine does not depend on it after this statement.
    // The owner and the flag are references to locals of the test, which waits for the end before
    // they go.
    auto call = [](std::unique_ptr<HttpClient>& owner, Request request, bool& ended) -> QCoro::Task<> {
        // Kept in a named local, so the finished task is still alive when the client is destroyed
        // below and goes only as the coroutine's frame is torn down.
        auto fetch = owner->fetch(std::move(request));
        try {
            co_await fetch;
        } catch (const HttpError&) {
        }
        owner.reset();
        ended = true;
    }(client, request, ended);
    ASSERT_TRUE(testkit::waitUntil([&] { return server.requestCount() == 1; }));
    token.cancel();
    ASSERT_TRUE(testkit::waitUntil([&] { return ended; }));
    EXPECT_EQ(client, nullptr);
    // Whatever the reply still had queued runs against live objects.
    QCoreApplication::processEvents();
    // Running processEvents outside an event loop leaves deferred deletes waiting, so they are
    // sent here by hand. Otherwise a late delete would run after the test or not at all.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(HttpClientMultipart, ServerReceivesFieldsAndFilesWithSafeNames) {
    FakeServer server;
    server.on("POST", "/api/v1/scan", Reply::json(200, json::object()));
    BaseOptions options = optionsFor(server);
    options.headers.set("Content-Type", "application/json");  // the form's own type wins
    HttpClient client(options);

    static const char imageBytes[] = "\xFF\xD8\x00\r\n--not-a-boundary\r\n\xFF\xD9";
    // The content holds a zero byte, so the length comes from the array, less the terminating
    // zero. The line that starts with two dashes resembles a part boundary and must come back as
    // plain content.
    const std::string image(imageBytes, sizeof imageBytes - 1);
    Multipart form;
    form.addFile("image", "receipt.jpg", image, "image/jpeg");
    form.addField("currency", "EUR");
    // Unescaped, the quote and the line breaks would end the file name and begin header lines of
    // their own. They are sent as %22, %0D and %0A, so the part keeps one long name and the
    // default type instead of text/html.
    form.addFile("note", "evil\"\r\nContent-Type: text/html\r\nX: \"x.txt", "plain");
    testkit::runTask(client.post("/scan", form));

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix and leaves the boundary's own text open.
    EXPECT_EQ(sent[0].header("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);
    ASSERT_EQ(sent[0].parts.size(), 3u);
    const auto* file = sent[0].part("image");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileName, "receipt.jpg");
    EXPECT_EQ(file->contentType, "image/jpeg");
    EXPECT_EQ(file->content, image);
    ASSERT_TRUE(sent[0].part("currency"));
    EXPECT_EQ(sent[0].part("currency")->content, "EUR");
    // An empty file name is what tells a plain field from a file on the receiving side.
    EXPECT_TRUE(sent[0].part("currency")->fileName.empty());
    const auto* note = sent[0].part("note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->fileName, "evil%22%0D%0AContent-Type: text/html%0D%0AX: %22x.txt");
    EXPECT_EQ(note->contentType, "application/octet-stream");
    EXPECT_EQ(note->content, "plain");
}

TEST(HttpClientDownload, SuccessfulBodyGoesToTheFileOnly) {
    FakeServer server;
    std::string payload;
    // The letters run from a to z over and over, so a piece written in the wrong place shows in
    // the comparison, which a single repeated letter would hide.
    for (int i = 0; i < 200000; ++i) payload += static_cast<char>('a' + i % 26);
    server.on("GET", "/setup.exe", Reply::text(200, payload, "application/octet-stream"));
    server.on("GET", "/empty", Reply::text(200, "", "application/octet-stream"));
    server.on("GET", "/missing", Reply::json(404, {{"message", "no"}}));
    testkit::TempDir dir;
    HttpClient client;
    client.options().receiveTimeout = 300s;

    const auto response = testkit::runTask(client.download(server.baseUrl() + "/setup.exe", dir.file("a.exe")));
    EXPECT_EQ(response.status, 200);
    // The bytes are in the file and are not held in memory a second time.
    EXPECT_TRUE(response.body.empty());
    QFile file(QString::fromStdString(dir.file("a.exe")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), payload);

    // An empty body brings no data to write, yet the file must exist afterwards, so making it
    // cannot depend on the first bytes arriving.
    testkit::runTask(client.download(server.baseUrl() + "/empty", dir.file("empty.bin")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file("empty.bin"))));

    const auto error = failureOf(client.download(server.baseUrl() + "/missing", dir.file("b.exe")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 404);
    // For a failed status the body goes into the error's response, where the server's message can
    // be read, and no file appears under the requested name.
    EXPECT_EQ(error->response()->body, "{\"message\":\"no\"}");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("b.exe"))));
}

TEST(HttpClientDownload, StalledDownloadLeavesNoFile) {
    FakeServer server;
    Reply half = Reply::text(200, std::string(100000, 'x'), "application/octet-stream");
    // The server stops after 40000 of 100000 bytes. The status and part of the body are there by
    // then, so the receive limit has to cover a pause in the middle of the body too, and the part
    // already received must not stay behind as a file.
    half.stallAfterBytes = 40000;
    server.on("GET", "/stalls", half);
    testkit::TempDir dir;
    HttpClient client;
    client.options().receiveTimeout = 150ms;

    const auto error = failureOf(client.download(server.baseUrl() + "/stalls", dir.file("x.bin")), 5s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::ReceiveTimeout);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("x.bin"))));
}

TEST(HttpClientRedirect, AuthorizationStaysWithItsOrigin) {
    FakeServer home;
    // Two servers running at once have different ports, and the port is part of an origin, so this
    // one counts as foreign although the host is the same.
    FakeServer elsewhere;
    home.on("GET", "/start", Reply::redirect(302, elsewhere.baseUrl() + "/landing"));
    // The target is given without a host and has to be resolved against the address of the request
    // that was redirected.
    home.on("GET", "/local", Reply::redirect(307, "/local-target"));
    home.on("GET", "/local-target", Reply::json(200, {{"where", "home"}}));
    // A 303 asks for the target to be fetched with GET, so that is the method /after is registered
    // for and looked up by in the last check.
    home.on("POST", "/form", Reply::redirect(303, elsewhere.baseUrl() + "/after"));
    elsewhere.on("GET", "/landing", Reply::json(200, {{"where", "elsewhere"}}));
    elsewhere.on("GET", "/after", Reply::json(200, json::object()));
    HttpClient client;

    auto withToken = [](std::string method, std::string url) {
        Request request(std::move(method), std::move(url));
        request.headers.set("Authorization", "Bearer abc");
        request.headers.set("X-Trace", "t1");
        return request;
    };

    // A download may leave its origin, without the credentials.
    Request download = withToken("GET", home.baseUrl() + "/start");
    download.redirects = RedirectPolicy::NotLessSafe;
    const auto across = testkit::runTask(client.fetch(download));
    EXPECT_EQ((*across.json)["where"], "elsewhere");
    auto landed = elsewhere.requests("GET", "/landing");
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_FALSE(landed[0].header("Authorization"));
    // An ordinary header crosses over, so it is only the credentials that are held back and not
    // the request's headers as a whole.
    EXPECT_EQ(landed[0].header("X-Trace"), "t1");

    const auto local = testkit::runTask(client.fetch(withToken("GET", home.baseUrl() + "/local")));
    EXPECT_EQ((*local.json)["where"], "home");
    auto target = home.requests("GET", "/local-target");
    ASSERT_EQ(target.size(), 1u);
    // Within one origin the credentials must go along, or a redirect on the same server would lose
    // the login.
    EXPECT_EQ(target[0].header("Authorization"), "Bearer abc");

    // A request with a body never goes to another origin, whatever its policy.
    Request form = withToken("POST", home.baseUrl() + "/form");
    form.body = json{{"a", 1}};
    form.redirects = RedirectPolicy::NotLessSafe;
    const auto error = failureOf(client.fetch(form));
    ASSERT_TRUE(error);
    // A redirect that is not followed becomes the answer itself, and since this client does not
    // accept every status, the 303 arrives as an error.
    EXPECT_EQ(error->status(), 303);
    EXPECT_TRUE(elsewhere.requests("GET", "/after").empty());
}

TEST(HttpClientRedirect, LoopEndsAsAnAnswer) {
    FakeServer server;
    server.on("GET", "/loop", Reply::redirect(302, "/loop"));
    HttpClient client;
    // Without this the final 302 would be thrown as a bad status instead of being returned.
    client.options().acceptEveryStatus = true;
    const auto response = testkit::runTask(client.get(server.baseUrl() + "/loop"));
    EXPECT_EQ(response.status, 302);
    // The first request plus one for each redirect followed. The 302 that answers the last of them
    // is handed back and not followed.
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(NetworkTransport::maxRedirects + 1));
}
