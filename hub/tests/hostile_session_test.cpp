// The workspace session against hostile account servers: deep answers,
// redirects that would carry the password elsewhere, answers that drip, and expiries
// that overflow.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <variant>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "testkit/hostile_server.h"

using namespace std::chrono_literals;
using namespace session_test;
using testkit::FakeAccountServer;
using testkit::HostileServer;
using testkit::Reply;

namespace {

class HostileSession : public SessionFixture {
protected:
    // The same answer from notes, budget and focus (Radar keeps its default).
    void scriptDeciding(const Reply& reply) {
        for (HubApp app : {HubApp::notes, HubApp::budget, HubApp::focus}) server(app).script(Endpoint::login, reply);
    }
};

}  // namespace

TEST_F(HostileSession, DeepLoginAnswersAreUnexpectedAnswers) {
    const std::string deepUser = R"({"access_token":"a","refresh_token":"r","user":{"ulid":"01HZX8Q2V3K4M5N6P7R8S9T0AB","x":)" +
                                 HostileServer::deepArray() + "}}";
    struct Case {
        const char* what;
        Reply reply;
    };
    const Case cases[] = {
        {"deep user", HostileServer::json(200, deepUser)},
        {"deep error body", HostileServer::json(500, HostileServer::deepObject("message"))},
    };
    for (const auto& c : cases) {
        scriptDeciding(c.reply);
        auto session = makeSession();
        const auto result = signIn(*session);
        const std::string expected =
            std::string(c.what) == "deep error body" ? "Notes is not available right now." : "Notes sent an unexpected answer.";
        EXPECT_EQ(failureMessage(result), expected) << c.what;
        EXPECT_FALSE(session->isSignedIn()) << c.what;
    }
}

TEST_F(HostileSession, ALoginRedirectedElsewhereNeverCarriesThePassword) {
    testkit::FakeServer capture;
    for (int status : {307, 308}) {
        scriptDeciding(Reply::redirect(status, capture.baseUrl() + "/api/v1/auth/login"));
        auto session = makeSession();
        const auto result = signIn(*session);
        EXPECT_EQ(failureMessage(result), "Notes is not available right now.") << status;
    }
    // A refresh redirected elsewhere does not carry the refresh token either.
    clearScripts();
    auto session = makeSession();
    signInAll(*session);
    server(HubApp::budget).script(Endpoint::refresh, Reply::redirect(307, capture.baseUrl() + "/api/v1/auth/refresh"));
    EXPECT_THROW(testkit::runTask(session->refresh(HubApp::budget)), hub::HubUnavailable);
    EXPECT_EQ(capture.requestCount(), 0u);
}

TEST_F(HostileSession, ADrippingSignInEndsAtTheDeadline) {
    scriptDeciding(HostileServer::drip(50ms));
    hub::SessionOptions options;
    options.receiveTimeout = 30s;  // every byte comes in time
    options.deadline = 700ms;
    auto session = makeSession(options);
    const auto result = testkit::runTask(session->signIn("ana.lima@example.com", kPassword), 30s);
    EXPECT_EQ(failureMessage(result), "Can't reach Notes. Check your connection.");
}

TEST_F(HostileSession, AbsurdExpiriesNeitherOverflowNorLast) {
    const auto now = std::chrono::system_clock::now();
    freezeClockAt(now);
    const std::int64_t nowSeconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();

    // An "expires_in" at the top of the range counts as none given: 900 seconds.
    for (HubApp app : hub::kHubApps) {
        server(app).setJwtTokens(false);
        server(app).setExpiresIn(std::numeric_limits<std::int64_t>::max());
    }
    auto session = makeSession();
    signInAll(*session);
    EXPECT_EQ(session->tokens(HubApp::notes)->exp, nowSeconds + 900);

    // A JWT "exp" at the bottom of the range has long passed: the token is refreshed.
    nlohmann::json grant = nlohmann::json::parse(server(HubApp::focus).grantFor(ana).body);
    grant["access_token"] = FakeAccountServer::jwt({{"exp", std::numeric_limits<std::int64_t>::min()}});
    server(HubApp::focus).script(Endpoint::login, Reply::json(200, grant));
    auto second = makeSession();
    signInAll(*second);
    EXPECT_EQ(second->tokens(HubApp::focus)->exp, std::numeric_limits<std::int64_t>::min());
    const auto refreshesBefore = server(HubApp::focus).requests(Endpoint::refresh).size();
    const std::string fresh = testkit::runTask(second->accessToken(HubApp::focus));
    EXPECT_NE(fresh, grant["access_token"].get<std::string>());
    EXPECT_EQ(server(HubApp::focus).requests(Endpoint::refresh).size(), refreshesBefore + 1);
}

namespace {

// A line of /proc/self/status in kB ("VmHWM", "VmRSS"); 0 where it cannot be read.
std::uint64_t statusKb(const std::string& name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1));
    }
    return 0;
}

// Starts a new peak from the memory the process holds now.
bool resetPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

}  // namespace

TEST_F(HostileSession, SignInAgainstEndlessChunkedAnswersStaysNearTheAnswerBound) {
    if (!resetPeak() || statusKb("VmHWM") == 0) GTEST_SKIP() << "no peak memory figure on this system";
    // A gigabyte without a length from every server, as a success and as a refusal: Qt
    // keeps the body of a 401 to itself, so only our own count can stop it.
    for (int status : {200, 401}) {
      for (const char* type : {"application/json", "application/octet-stream"}) {
        SCOPED_TRACE(type);
        Reply endless = HostileServer::endless(type);
        endless.status = status;
        endless.streamBytes = 1ull << 30;
        for (HubApp app : hub::kHubApps) server(app).script(Endpoint::login, endless);
        std::uint64_t streamedBefore = 0;
        for (HubApp app : hub::kHubApps) streamedBefore += server(app).http().streamedBytes();
        auto session = makeSession();
        testkit::drainEvents();
        ASSERT_TRUE(resetPeak());
        const std::uint64_t before = statusKb("VmRSS");
        const auto result = testkit::runTask(session->signIn("ana.lima@example.com", kPassword), 120s);
        const std::uint64_t grown = statusKb("VmHWM") - std::min(before, statusKb("VmHWM"));
        EXPECT_FALSE(session->isSignedIn()) << status;
        EXPECT_TRUE(std::holds_alternative<hub::SignInFailed>(result)) << status;
#ifndef __SANITIZE_ADDRESS__
        // Four answers of at most 16 MiB each, and room for the rest of the process (the
        // address sanitizer keeps freed memory back, so there only the wire is checked).
        EXPECT_LT(grown, 160u * 1024) << status << ": the peak grew by " << grown << " kB";
#endif
        std::uint64_t streamed = 0;
        for (HubApp app : hub::kHubApps) streamed += server(app).http().streamedBytes();
        streamed -= streamedBefore;
        EXPECT_LT(streamed, 4ull * (48u << 20)) << status;
        std::cout << "status " << status << ", " << type << ": peak grew by " << grown / 1024
                  << " MiB, servers sent " << streamed / (1 << 20) << " MiB\n";
      }
    }
}
