// Receipt scanning, AI settings and receipt images against the fake budget server.

#include <string>

#include <gtest/gtest.h>

#include "budget/tests/budget_app_support.h"

using namespace budget;
using namespace budgettest;
using namespace std::chrono_literals;
using testkit::Reply;

namespace {

// The ScopeFixture base is built before this constructor body runs, so the server and token store
// exist when signIn() fills in the session. Scopes must be made after that to find a signed-in
// user.
class AiTest : public ::testing::Test, public ScopeFixture {
protected:
    AiTest() { signIn(); }

    // Moves the task into runLong and hands back its result, so a test can read a field of the
    // answer directly or let the exception reach EXPECT_THROW.
    template <class T>
    T run(QCoro::Task<T> task) {
        return runLong(std::move(task));
    }

    // Wraps a scan result in the "data" envelope that the repository unpacks, and returns it as
    // text for Reply::text.
    std::string scanOf(const nlohmann::json& data) { return nlohmann::json{{"data", data}}.dump(); }
};

TEST_F(AiTest, SettingsRoundTrip) {
    auto scope = makeScope();
    AiRepository& ai = scope->aiRepository();
    const AiSettingsPayload first = run(ai.settings());
    EXPECT_EQ(first.settings.provider, "gemini");
    EXPECT_FALSE(first.settings.apiKeySet);
    EXPECT_EQ(first.providers.size(), 2u);
    EXPECT_EQ(first.appProvider.label, "Zavrik AI");

    // Empty texts go as null; without a key no "api_key" at all.
    run(ai.updateSettings(std::nullopt, "", true, "", "openai"));
    // back() is the latest PUT, so this must be read before the next update. Comparing the dumped
    // text fixes the key order too, and would show an "api_key" sent as null.
    const budget::Json body = budget::Json::parse(server.requests("PUT", "/ai/settings").back().body);
    EXPECT_EQ(body.dump(), R"({"enabled":true,"provider":"openai","model":null,"base_url":null})");

    // A test without a key is answered 422 with data: a result, not an error.
    const AiTestResult failed = run(ai.testSettings());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "No key is saved.");
    // The settings come out of the same 422 body as the message, and already show the provider
    // saved just above.
    EXPECT_EQ(failed.data.settings.provider, "openai");

    const AiSettingsPayload withKey = run(ai.updateSettings(std::string("sk-1"), "https://ai.example", true, "gpt", "openai"));
    EXPECT_TRUE(withKey.settings.apiKeySet);
    // Once a key of the user's own is saved, the active provider is reported as coming from the
    // user.
    EXPECT_EQ(withKey.active.source, "user");
    EXPECT_EQ(budget::Json::parse(server.requests("PUT", "/ai/settings").back().body)["api_key"], "sk-1");
    const AiTestResult passed = run(ai.testSettings());
    EXPECT_TRUE(passed.ok);
    EXPECT_TRUE(passed.data.settings.lastTestedAt);
    EXPECT_EQ(passed.data.settings.lastTestOk, true);

    EXPECT_FALSE(run(ai.deleteKey()).settings.apiKeySet);

    // A 422 without data is an error like any other.
    server.scriptOnce("POST", "/ai/settings/test", Reply::json(422, {{"message", "Bad."}}));
    // The status is 422 as in the first test call. What decides between a result and an exception
    // is whether the body carries data.
    EXPECT_THROW(run(ai.testSettings()), ApiException);
}

TEST_F(AiTest, ScanSendsTheFormAndReadsTheDraft) {
    auto scope = makeScope();
    const ReceiptScanResult result =
        run(scope->aiRepository().scanReceipt(std::string("01HACC00000000000000000000"), "JPEGDATA", std::string("EUR"), "r.jpg"));
    EXPECT_EQ(result.draft.merchant, "Corner Shop");
    EXPECT_EQ(result.draft.total, 12.5);
    ASSERT_EQ(result.draft.items.size(), 2u);
    EXPECT_EQ(result.provider.label, "Zavrik AI");
    // Taken after the scan has finished, so the last recorded request is the one just sent. The
    // parts are checked one by one because the form is multipart, not JSON.
    const auto sent = server.requests("POST", "/ai/receipts/scan").back();
    ASSERT_TRUE(sent.part("image"));
    EXPECT_EQ(sent.part("image")->content, "JPEGDATA");
    EXPECT_EQ(sent.part("image")->fileName, "r.jpg");
    EXPECT_EQ(sent.part("currency")->content, "EUR");
    EXPECT_EQ(sent.part("account")->content, "01HACC00000000000000000000");

    // Neither a currency of other than 3 letters nor an absent account is sent.
    for (const std::string currency : {"EU", "EURO"}) {
        // "EU" and "EURO" lie one letter either side of the accepted length. The unusable currency
        // is dropped and the scan still goes out, rather than failing before it is sent.
        run(scope->aiRepository().scanReceipt(std::nullopt, "JPEG", currency, "r.jpg"));
        const auto plain = server.requests("POST", "/ai/receipts/scan").back();
        EXPECT_FALSE(plain.part("currency")) << currency;
        EXPECT_FALSE(plain.part("account"));
    }
}

TEST_F(AiTest, ScanFailures) {
    auto scope = makeScope();
    AiRepository& ai = scope->aiRepository();
    // Scripts one answer, scans once and returns the ScanProblem that was thrown. A scan that
    // succeeds gives nullopt, which the ASSERT_TRUE after each call catches; an exception of
    // another type passes through and fails the test.
    auto problemOf = [&](Reply reply) -> std::optional<ScanProblem> {
        server.scriptOnce("POST", "/ai/receipts/scan", reply);
        try {
            run(ai.scanReceipt(std::nullopt, "JPEG", std::nullopt, "r.jpg"));
        } catch (const ScanProblem& problem) {
            return problem;
        }
        return std::nullopt;
    };

    auto notConfigured = problemOf(Reply::json(422, {{"code", "ai_not_configured"}}));
    ASSERT_TRUE(notConfigured);
    EXPECT_EQ(notConfigured->kind, ScanProblemKind::notConfigured);
    EXPECT_TRUE(notConfigured->offerSettings);

    // An answer with an error object, or an empty draft, reads as unreadable.
    for (const char* data : {R"({"draft": {"merchant": "X"}, "error": {"message": "Model said no."}})",
                             R"({"draft": {"warnings": ["dark"], "confidence": 0.1}})"}) {
        // Both answers have status 200, so the problem is found in the body. In the first, the
        // error object wins although the draft has a merchant; in the second, warnings and
        // confidence alone do not count as a draft.
        auto problem = problemOf(Reply::text(200, scanOf(nlohmann::json::parse(data)), "application/json"));
        ASSERT_TRUE(problem) << data;
        EXPECT_EQ(problem->kind, ScanProblemKind::failed);
        // The fixed text is shown in place of the model's own "Model said no.".
        EXPECT_EQ(problem->message, kScanFailedMessage);
        EXPECT_FALSE(problem->offerSettings);
    }

    // Another refusal is an ApiException with the server's words.
    server.scriptOnce("POST", "/ai/receipts/scan", Reply::json(413, {{"message", "Too large."}}));
    // Caught by hand instead of with EXPECT_THROW because both the status and the message are
    // compared. The body has no code, so no ScanProblem is made of it.
    try {
        run(ai.scanReceipt(std::nullopt, "JPEG", std::nullopt, "r.jpg"));
        FAIL();
    } catch (const ApiException& error) {
        EXPECT_EQ(error.statusCode(), 413);
        EXPECT_EQ(error.message(), "Too large.");
    }
}

// The scan waits longer than the client's other requests: an answer that comes after the
// client's receive time-out but within the scan's own is read; a scan that outlasts its
// own time-out has no connection. Both time-outs are shortened here.
TEST_F(AiTest, ScanHasItsOwnTimeOuts) {
    auto o = overrides();
    // Changes this one client before the scope takes it. With the scan's limit at 10 s, the reply
    // after 1500 ms lies between the two: too late for the client's 300 ms, early enough for the
    // scan.
    o.apiClient->http().options().receiveTimeout = 300ms;
    auto opts = options();
    opts.scanSendTimeout = 10s;
    opts.scanReceiveTimeout = 10s;
    Scope scope(o, opts);
    server.scriptOnce("POST", "/ai/receipts/scan",
                      Reply::text(200, scanOf({{"draft", {{"merchant", "Late Shop"}}}}), "application/json").after(1500ms));
    EXPECT_EQ(run(scope.aiRepository().scanReceipt(std::nullopt, "JPEG", std::nullopt, "r.jpg")).draft.merchant,
              "Late Shop");
    // The client's own requests keep its shorter time-out.
    server.scriptOnce("GET", "/ai/settings", Reply::hang());
    // A request that hangs ends at the client's 300 ms, which shows that the scan before it did
    // not leave its longer limits behind.
    EXPECT_THROW(run(scope.aiRepository().settings()), ApiException);

    opts.scanReceiveTimeout = 300ms;
    opts.scanSendTimeout = 300ms;
    // overrides() makes a new client, so the 300 ms set on the first one is gone and the short
    // limit here comes from the scan options.
    Scope shortScope(overrides(), opts);
    server.scriptOnce("POST", "/ai/receipts/scan", Reply::hang());
    try {
        run(shortScope.aiRepository().scanReceipt(std::nullopt, "JPEG", std::nullopt, "r.jpg"));
        FAIL() << "a hanging scan answered";
    } catch (const ApiException& error) {
        // No answer arrived, so there is no status code, and callers can tell this from a refusal
        // by the server.
        EXPECT_FALSE(error.statusCode());
        EXPECT_EQ(error.message(), kOfflineMessage);
    }
}

TEST_F(AiTest, ImageCaches) {
    auto scope = makeScope();
    server.script("GET", "/transactions/[^/]+/image/thumb", Reply::text(200, "thumb", "image/jpeg"));
    server.script("GET", "/transactions/[^/]+/image", Reply::text(200, "full", "image/jpeg"));
    ReceiptImageRepository& images = scope->receiptImageRepository();
    // Pads the number to 20 digits after a 6-character prefix, which gives the 26 characters of a
    // ULID and a distinct id for each number.
    auto ulid = [](int i) {
        std::string n = std::to_string(i);
        return std::string("01HTXN") + std::string(20 - n.size(), '0') + n;
    };
    // Counts the thumb requests so far. A call that leaves the count alone was answered from the
    // cache.
    auto thumbs = [&] { return server.requests("GET", "/transactions/[^/]+/image/thumb").size(); };

    EXPECT_EQ(run(images.thumb(ulid(0))), "thumb");
    EXPECT_EQ(run(images.thumb(ulid(0))), "thumb");
    EXPECT_EQ(thumbs(), 1u);
    // Adds 119 thumbs to the one already held, which fills the cache to 120.
    for (int i = 1; i < 120; ++i) run(images.thumb(ulid(i)));
    EXPECT_EQ(images.cachedThumbs(), 120u);
    // Read again in between, the first one is still the first to go.
    run(images.thumb(ulid(0)));
    EXPECT_EQ(thumbs(), 120u);
    // The 121st thumb pushes out number 0, the oldest by insertion, and the size stays at 120.
    // Fetching 0 again is therefore request 122. Had the read in between renewed its place, number
    // 1 would have gone instead and the count would have stayed at 121.
    run(images.thumb(ulid(120)));
    EXPECT_EQ(images.cachedThumbs(), 120u);
    run(images.thumb(ulid(0)));
    EXPECT_EQ(thumbs(), 122u);
    EXPECT_EQ(images.cachedFulls(), 0u);

    // A missing image is not cached: the next call asks again.
    server.script("GET", "/transactions/01HNOIMAGE0000000000000000/image", Reply::json(404, {{"message", "None."}}));
    // A 404 comes back as nullopt rather than as an exception.
    EXPECT_EQ(run(images.full("01HNOIMAGE0000000000000000")), std::nullopt);
    EXPECT_EQ(run(images.full("01HNOIMAGE0000000000000000")), std::nullopt);
    EXPECT_EQ(server.requests("GET", "/transactions/01HNOIMAGE0000000000000000/image").size(), 2u);
    EXPECT_EQ(run(images.full(ulid(1))), "full");

    // The missing image was not stored, so number 1 is the one full image held and dropping it
    // leaves none.
    images.invalidate(ulid(1));
    EXPECT_EQ(images.cachedFulls(), 0u);

    // Signing out empties both caches.
    run(scope->auth().restore());
    // Puts a full image back first, as otherwise the check after signing out would find that cache
    // empty anyway.
    run(images.full(ulid(2)));
    run(scope->auth().logout());
    EXPECT_EQ(images.cachedThumbs(), 0u);
    EXPECT_EQ(images.cachedFulls(), 0u);
}

TEST_F(AiTest, ImageFamiliesRefetchWhenTheImageChanged) {
    auto scope = makeScope();
    server.script("GET", "/transactions/01HTXN00000000000000000001/image/thumb", Reply::text(200, "v1", "image/jpeg"));
    auto& thumb = scope->receiptThumb("01HTXN00000000000000000001");
    // The same ulid gives the same object, so the reference taken here can be watched through the
    // later refetch.
    EXPECT_EQ(&thumb, &scope->receiptThumb("01HTXN00000000000000000001"));
    ASSERT_TRUE(testkit::waitUntil([&] { return thumb.ready(); }, 30s));
    EXPECT_EQ(thumb.get(), "v1");

    server.script("GET", "/transactions/01HTXN00000000000000000001/image/thumb", Reply::text(200, "v2", "image/jpeg"));
    scope->invalidateReceiptImages("01HTXN00000000000000000001");
    // Waits on the reference from before the change. A "v1" still held by a cache along the way
    // would keep this from coming true.
    ASSERT_TRUE(testkit::waitUntil([&] { return thumb.get() == std::optional<std::string>("v2"); }, 30s));
}

}  // namespace
