/*
 * Runs sign-ins of hub::SessionManager against four fake account servers and checks how their
 * separate answers become one result. A test scripts the servers, builds a session, drives the
 * coroutine to its end, and then compares what the session reports with what the servers recorded
 * and, in several tests, with the vault file. Servers and vault file outlive a single session, so
 * the table loops reset what the previous case left behind and compare differences where grants or
 * requests add up. Where a server is made unreachable, the session meant to notice it is built
 * afterwards.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <set>

#include <gmock/gmock.h>

#include "session_fixture.h"

using namespace session_test;
using namespace std::chrono_literals;
using hub::SignInFailure;

namespace {

class SignInTest : public SessionFixture {
protected:
    // A snapshot of the refresh tokens that each server still honours. Assigning through live[app]
    // creates an entry even for a server without tokens, so a later at(app) on the snapshot cannot
    // throw.
    std::map<HubApp, std::set<std::string>> liveTokens() {
        std::map<HubApp, std::set<std::string>> live;
        for (HubApp app : hub::kHubApps) live[app] = server(app).liveRefreshTokens();
        return live;
    }
};

// ordered_json keeps the keys in the order they were sent, while the plain json type sorts them
// and would hide a changed order. Parsing and dumping again also removes whitespace, so the result
// can be compared with a compact literal.
std::string ordered(const testkit::RecordedRequest& request) {
    return nlohmann::ordered_json::parse(request.body).dump();
}

}  // namespace

TEST_F(SignInTest, TheFourLoginsAreOutTogetherAndSendWhatEachServerExpects) {
    // No login is answered before all four have arrived: logins sent one after another
    // would wait for each other here.
    const auto allOut = std::make_shared<testkit::Barrier>(4);
    for (HubApp app : hub::kHubApps) server(app).setLoginBarrier(allOut);
    auto session = makeSession();

    const auto result = signIn(*session, "  ana.lima@example.com \t", kPassword);

    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result)) << failureMessage(result);
    EXPECT_TRUE(allOut->reached()) << "a login left only after another was answered";
    // Exactly one login per server also means that nothing was retried. The assertion stops the
    // test before the front() calls below could read an empty list.
    for (HubApp app : hub::kHubApps) ASSERT_EQ(server(app).loginArrivals().size(), 1u);

    // Trimmed identifier, password as typed, keys in order; focus also names the device.
    const std::string login = R"({"login":"ana.lima@example.com","password":"Correct-Horse-7!"})";
    EXPECT_EQ(ordered(server(HubApp::notes).requests(Endpoint::login).front()), login);
    EXPECT_EQ(ordered(server(HubApp::budget).requests(Endpoint::login).front()), login);
    EXPECT_EQ(ordered(server(HubApp::radar).requests(Endpoint::login).front()), login);
    EXPECT_EQ(ordered(server(HubApp::focus).requests(Endpoint::login).front()),
              R"({"email":"ana.lima@example.com","password":"Correct-Horse-7!","device_name":"Test PC",)"
              R"("device_ulid":"01J0000000DEV1CE0000000000","os":"Windows","app_version":"0.2.10"})");
    const auto request = server(HubApp::notes).requests(Endpoint::login).front();
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Content-Type"), "application/json");

    // The expected user has all five fields because all four servers accept. The currency depends
    // on Budget being signed in, as the table in the next test shows.
    const hub::HubUser expected{ana.ulid, "Ana Lima", "ana", "ana.lima@example.com", "EUR"};
    EXPECT_EQ(std::get<hub::SignInOk>(result).user, expected);
    EXPECT_EQ(session->user(), expected);
    EXPECT_TRUE(session->isSignedIn());
    for (HubApp app : hub::kHubApps) {
        const auto tokens = session->tokens(app);
        ASSERT_TRUE(tokens) << hub::name(app);
        // The comparison works in both directions: the stored refresh token must be live at the
        // server, and the server must hold no second grant that the session has lost track of.
        EXPECT_EQ(server(app).liveRefreshTokens(), std::set<std::string>{tokens->refresh}) << hub::name(app);
        EXPECT_TRUE(session->visible(app));
    }
}

// Walks through combinations of answers. One acceptance from Notes, Budget or Focus is enough if
// none of the three refuses the credentials and those that accept name the same account. Radar's
// answer only decides Radar's own state. When the sign-in fails, the grants already given must be
// logged out again.
TEST_F(SignInTest, OutcomeFollowsTheAnswersOfTheFourServers) {
    // Bob shares Ana's email and password and differs in ulid, username, name and currency, so a
    // mismatch cannot be found by comparing emails.
    const Account bob{"01JMM8D7D0X6U3V6S6Y8J7O7FR", "ana.lima@example.com", "bob", "Bob", kPassword, "USD"};
    // The same account with its ulid in lower case. ULIDs are case-insensitive, so this must not
    // count as a different account. The lambda takes unsigned char because std::tolower is
    // undefined for negative values.
    Account anaLowerCase = ana;
    std::transform(anaLowerCase.ulid.begin(), anaLowerCase.ulid.end(), anaLowerCase.ulid.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr auto in = AppAuthState::signedIn;
    constexpr auto needs = AppAuthState::needsSignIn;
    constexpr auto none = AppAuthState::noAccess;

    // One row of the table. `kind` is read only when `failure` is set and `states` only when it is
    // not, which is why successful rows pass {} for the kind and failing rows end before the
    // states.
    struct Case {
        const char* what;
        // Runs after the scripts were cleared and before the session is built.
        std::function<void()> arrange;
        std::optional<std::string> failure;  // none: the sign-in succeeds
        SignInFailure kind = SignInFailure::invalid;
        // Read by position in step with hub::kHubApps, and index 1 is used directly for Budget.
        // Reordering that array would shift the meaning of every row.
        std::array<AppAuthState, 4> states{};  // notes, budget, focus, radar after success
    };
    const Case cases[] = {
        {"all accept", [] {}, std::nullopt, {}, {in, in, in, in}},
        {"Radar has no access", [&] { server(HubApp::radar).script(Endpoint::login, testkit::FakeAccountServer::noAccess()); },
         std::nullopt, {}, {in, in, in, none}},
        {"Radar refuses the password",
         [&] { server(HubApp::radar).script(Endpoint::login, testkit::FakeAccountServer::status(401)); }, std::nullopt,
         {}, {in, in, in, needs}},
        {"Radar answers for another account",
         [&] { server(HubApp::radar).script(Endpoint::login, server(HubApp::radar).grantFor(bob)); }, std::nullopt, {},
         {in, in, in, needs}},
        {"Budget unreachable", [&] { makeUnreachable(HubApp::budget); }, std::nullopt, {}, {in, needs, in, in}},
        {"Budget answers no access",
         [&] { server(HubApp::budget).script(Endpoint::login, testkit::FakeAccountServer::noAccess()); }, std::nullopt,
         {}, {in, none, in, in}},
        {"only Focus accepts",
         [&] {
             // Neither an unreachable server nor a 503 is a refusal, so both apps end as
             // needsSignIn while Focus alone carries the sign-in. The user then has no currency,
             // because Budget gave no grant.
             makeUnreachable(HubApp::notes);
             server(HubApp::budget).script(Endpoint::login, testkit::FakeAccountServer::status(503));
         },
         std::nullopt, {}, {needs, needs, in, in}},
        {"user ulids differ in letter case only",
         [&] { server(HubApp::budget).script(Endpoint::login, server(HubApp::budget).grantFor(anaLowerCase)); },
         std::nullopt, {}, {in, in, in, in}},

        {"Notes refuses the password",
         [&] { server(HubApp::notes).script(Endpoint::login, testkit::FakeAccountServer::status(401)); },
         "Wrong email or password.", SignInFailure::invalid},
        {"Focus rejects the input",
         [&] { server(HubApp::focus).script(Endpoint::login, testkit::FakeAccountServer::status(422)); },
         "Wrong email or password.", SignInFailure::invalid},
        {"Notes refuses while the others are unreachable",
         [&] {
             // A refused password outranks connection trouble: the result is `invalid`, although
             // two of the three servers never answered.
             server(HubApp::notes).script(Endpoint::login, testkit::FakeAccountServer::status(401));
             makeUnreachable(HubApp::budget);
             makeUnreachable(HubApp::focus);
         },
         "Wrong email or password.", SignInFailure::invalid},
        {"Notes 429, Budget and Focus unreachable",
         [&] {
             // The rate limit gets its own message but shares the kind `unreachable`, which here
             // covers the failures that are neither wrong credentials nor a mismatch.
             server(HubApp::notes).script(Endpoint::login, testkit::FakeAccountServer::status(429));
             makeUnreachable(HubApp::budget);
             makeUnreachable(HubApp::focus);
         },
         "Too many sign-in attempts. Wait a minute and try again.", SignInFailure::unreachable},
        {"Notes, Budget and Focus unreachable",
         [&] {
             // With three equal failures the message names Notes, the first in app order.
             makeUnreachable(HubApp::notes);
             makeUnreachable(HubApp::budget);
             makeUnreachable(HubApp::focus);
         },
         "Can't reach Notes. Check your connection.", SignInFailure::unreachable},
        {"Notes 503, Budget without tokens, Focus unreachable",
         [&] {
             // App order decides again: the 503 from Notes is reported, not Budget's odd answer or
             // the silence of Focus.
             server(HubApp::notes).script(Endpoint::login, testkit::FakeAccountServer::status(503));
             server(HubApp::budget).script(Endpoint::login, testkit::FakeAccountServer::unexpectedAnswer());
             makeUnreachable(HubApp::focus);
         },
         "Notes is not available right now.", SignInFailure::unreachable},
        {"Budget first with an answer without tokens",
         [&] {
             // A no-access answer is passed over when the message is chosen, so Budget is the
             // first with something to report and the 500 from Focus goes unmentioned.
             server(HubApp::notes).script(Endpoint::login, testkit::FakeAccountServer::noAccess());
             server(HubApp::budget).script(Endpoint::login, testkit::FakeAccountServer::unexpectedAnswer());
             server(HubApp::focus).script(Endpoint::login, testkit::FakeAccountServer::status(500));
         },
         "Budget sent an unexpected answer.", SignInFailure::unreachable},
        {"no access to Notes, Budget or Focus; Radar accepts",
         [&] {
             // All three are passed over here, which leaves no app to name and gives the general
             // message. Radar's acceptance does not save the sign-in, and its grant must be gone
             // afterwards like any other.
             for (HubApp app : {HubApp::notes, HubApp::budget, HubApp::focus}) {
                 server(app).script(Endpoint::login, testkit::FakeAccountServer::noAccess());
             }
         },
         "Can't reach Zavrik ID. Check your connection.", SignInFailure::unreachable},
        {"Notes and Budget name different accounts",
         [&] { server(HubApp::budget).script(Endpoint::login, server(HubApp::budget).grantFor(bob)); },
         "The apps answered with different accounts. Try again.", SignInFailure::mismatch},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This has to undo makeUnreachable as well: the row after "Budget unreachable" expects an
        // answer from Budget.
        clearScripts();
        // A vault left by a successful row would make the next session start signed in, and the
        // checks for signedOut and for a missing file would fail.
        std::filesystem::remove(vaultFile());
        // Taken first: a scripted grant is issued while arranging.
        const auto before = liveTokens();
        c.arrange();
        auto session = makeSession();
        int notified = 0;
        QObject::connect(session.get(), &hub::SessionManager::changed, [&] { ++notified; });

        const auto result = signIn(*session);
        auto after = liveTokens();
        // Leaves only the grants that appeared since the snapshot. Earlier successful rows were
        // never signed out, so their tokens are still live and must not count. Bob's scripted
        // grant was issued after the snapshot, so it does count and has to be logged out by the
        // sign-in.
        for (auto& [app, tokens] : after) {
            for (const auto& old : before.at(app)) tokens.erase(old);
        }

        if (c.failure) {
            // get_if gives null when the result holds a success, so the assertion both reports
            // that and protects the reads below. It ends the whole test, so later rows do not run.
            const auto* failed = std::get_if<hub::SignInFailed>(&result);
            ASSERT_NE(failed, nullptr);
            EXPECT_EQ(failed->message, *c.failure);
            EXPECT_EQ(failed->failure, c.kind);
            for (HubApp app : hub::kHubApps) {
                EXPECT_TRUE(after[app].empty()) << "a grant of " << hub::name(app) << " was not logged out";
                EXPECT_EQ(session->state(app), AppAuthState::signedOut);
            }
            EXPECT_FALSE(session->isSignedIn());
            EXPECT_FALSE(std::filesystem::exists(vaultFile()));
            // A failed sign-in changes nothing that a listener could show, so no signal is
            // expected.
            EXPECT_EQ(notified, 0);
            continue;
        }

        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result)) << failureMessage(result);
        // One signal for the whole sign-in, however many apps came in.
        EXPECT_EQ(notified, 1);
        const auto user = session->user();
        ASSERT_TRUE(user);
        // Compared exactly, so in the letter-case row the user must keep the upper-case ulid from
        // Notes rather than Budget's lower-case one.
        EXPECT_EQ(user->ulid, ana.ulid);
        const bool budgetIn = c.states[1] == in;
        EXPECT_EQ(user->currency, budgetIn ? std::optional<std::string>("EUR") : std::nullopt);
        for (std::size_t i = 0; i < hub::kHubApps.size(); ++i) {
            const HubApp app = hub::kHubApps[i];
            SCOPED_TRACE(hub::name(app));
            EXPECT_EQ(session->state(app), c.states[i]);
            // Only Radar is hidden while it is not signed in. The other three stay visible, so
            // that an app in needsSignIn can still be seen.
            EXPECT_EQ(session->visible(app), app != HubApp::radar || c.states[i] == in);
            const auto tokens = session->tokens(app);
            // Tokens are kept exactly for the signed-in apps; every other grant was logged out.
            EXPECT_EQ(tokens.has_value(), c.states[i] == in);
            // For Radar answering with Bob's grant, `tokens` is empty and the set must be empty
            // too: the foreign grant was ended, not merely ignored.
            EXPECT_EQ(after[app], tokens ? std::set<std::string>{tokens->refresh} : std::set<std::string>{});
        }
    }
}

// A second sign-in on a session that is already signed in must not replace or drop anything until
// it succeeds. Memory, vault file and all four states are compared with the time before the
// attempt.
TEST_F(SignInTest, AFailedSignInLeavesTheSessionAsItWas) {
    auto session = makeSession();
    signInAll(*session);
    const auto tokensBefore = session->tokens(HubApp::notes);
    // The sealed bytes are compared as they are, so the test would also notice a file rewritten
    // with other content.
    const std::string fileBefore = slurp(vaultFile());

    server(HubApp::notes).script(Endpoint::login, testkit::FakeAccountServer::status(401));
    const auto result = signIn(*session, "ana.lima@example.com", kWrongPassword);

    EXPECT_EQ(failureMessage(result), "Wrong email or password.");
    EXPECT_EQ(session->tokens(HubApp::notes), tokensBefore);
    EXPECT_EQ(slurp(vaultFile()), fileBefore);
    for (HubApp app : hub::kHubApps) EXPECT_EQ(session->state(app), AppAuthState::signedIn);
}

TEST_F(SignInTest, UserFieldsTheServerLeftOutFallBack) {
    // The notes answer carries only the ulid and a username.
    server(HubApp::notes).script(
        Endpoint::login,
        testkit::Reply::json(200, {{"access_token", testkit::FakeAccountServer::jwt({{"exp", 4102444800}})},
                                   {"refresh_token", "notes-refresh-bare"},
                                   {"user", {{"ulid", ana.ulid}, {"username", "ana"}, {"email", nullptr}}}}));
    // Without Budget there is no currency, which is why the last field expected below is nullopt.
    server(HubApp::budget).script(Endpoint::login, testkit::FakeAccountServer::status(500));
    auto session = makeSession();

    // The leading character is a no-break space, two bytes in UTF-8, which a trim that only knows
    // ASCII blanks would leave in the identifier.
    const auto result = signIn(*session, "\u00a0 ana.lima@example.com  ", kPassword);

    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result)) << failureMessage(result);
    // The null email is replaced by the trimmed identifier the user typed. The missing name stays
    // empty in the stored user, and only displayName() puts the username in its place.
    const hub::HubUser expected{ana.ulid, "", "ana", "ana.lima@example.com", std::nullopt};
    EXPECT_EQ(session->user(), expected);
    EXPECT_EQ(session->user()->displayName(), "ana");
    EXPECT_EQ(session->tokens(HubApp::notes)->exp, 4102444800);
}

TEST_F(SignInTest, ExpiryComesFromTheTokenElseFromExpiresInElseFifteenMinutes) {
    const auto now = std::chrono::sys_seconds(std::chrono::seconds(1'800'000'000));
    // With the clock standing still, an expiry counted from now can be compared to the second.
    freezeClockAt(now);
    struct Case {
        const char* what;
        bool jwt;
        // Held as JSON so that a row can send a value of the wrong type. nullopt stands for an
        // answer without the field.
        std::optional<nlohmann::json> expiresIn;
        std::int64_t expected;  // seconds after now, or an absolute JWT expiry when `jwt`
    };
    // With now at 1'800'000'000, the value 3600.7 loses its fraction and gives 1'800'003'600. A
    // missing value and the string "3600" both give 1'800'000'900, because a string is not
    // converted to a number.
    const Case cases[] = {
        {"JWT exp wins over expires_in", true, nlohmann::json(60), 0},
        {"opaque token, expires_in 3600.7", false, nlohmann::json(3600.7), 3600},
        {"opaque token, no expires_in", false, std::nullopt, 900},
        {"opaque token, expires_in not a number", false, nlohmann::json("3600"), 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(vaultFile());
        // Both settings shape the answer to a login, so they are made before signInAll.
        server(HubApp::notes).setJwtTokens(c.jwt);
        server(HubApp::notes).setExpiresIn(c.expiresIn);
        auto session = makeSession();
        signInAll(*session);
        const auto tokens = session->tokens(HubApp::notes);
        if (c.jwt) {
            // The expected expiry is read from the access token itself. value() throws if the
            // token has no readable expiry, so the row cannot pass by comparing two missing
            // values.
            EXPECT_EQ(tokens->exp, hub::jwtExpiry(tokens->access).value());
            // 1'800'000'060 is what expires_in would have given, so this shows that the token's
            // own expiry won.
            EXPECT_NE(tokens->exp, now.time_since_epoch().count() + 60);
        } else {
            EXPECT_EQ(tokens->exp, now.time_since_epoch().count() + c.expected);
        }
    }
}

// Obtains a second Focus grant for another device while the session is signed in. The caller owns
// that grant and ends it through revokeGrant; the session's tokens must stay the same throughout.
TEST_F(SignInTest, ExtraGrantLogsFocusInForAnotherDeviceWithoutStoringIt) {
    auto session = makeSession();
    signInAll(*session);
    const auto stored = session->tokens(HubApp::focus);
    int notified = 0;
    QObject::connect(session.get(), &hub::SessionManager::changed, [&] { ++notified; });

    const auto grant = testkit::runTask(session->extraGrant(" ana.lima@example.com ", kPassword, "01A54323128MXAN7RW098755348"));

    ASSERT_TRUE(grant);
    // back() picks the newest login, since signInAll has already sent one with the session's own
    // device.
    const auto body = server(HubApp::focus).requests(Endpoint::login).back().json();
    EXPECT_EQ(body["email"], "ana.lima@example.com");
    EXPECT_EQ(body["device_ulid"], "01A54323128MXAN7RW098755348");
    EXPECT_EQ(grant->deviceUlid, "01A54323128MXAN7RW098755348");
    EXPECT_EQ(grant->userUlid(), ana.ulid);
    EXPECT_EQ(session->tokens(HubApp::focus), stored);
    EXPECT_EQ(notified, 0);

    testkit::runTask(session->revokeGrant(grant->refreshToken));
    EXPECT_EQ(server(HubApp::focus).requests(Endpoint::logout).back().json(),
              nlohmann::json({{"refresh_token", grant->refreshToken}}));
    // Revoking ended the extra grant alone, and the session's own refresh token is still live.
    EXPECT_EQ(server(HubApp::focus).liveRefreshTokens(), std::set<std::string>{stored->refresh});

    // Every other outcome is none.
    server(HubApp::focus).script(Endpoint::login, testkit::FakeAccountServer::status(401));
    // A refusal comes back as an empty result, not as an exception, which runTask would pass on.
    EXPECT_FALSE(testkit::runTask(session->extraGrant("ana.lima@example.com", kWrongPassword, "01A54323128MXAN7RW098755348")));
    makeUnreachable(HubApp::focus);
    auto cutOff = makeSession();
    EXPECT_FALSE(testkit::runTask(cutOff->extraGrant("ana.lima@example.com", kPassword, "01A54323128MXAN7RW098755348")));
    testkit::runTask(cutOff->revokeGrant("anything"));  // completes although nobody answers
}

TEST_F(SignInTest, FailuresAreLoggedWithoutSecrets) {
    auto session = makeSession();
    server(HubApp::notes).script(Endpoint::login, testkit::FakeAccountServer::status(401));
    makeUnreachable(HubApp::budget);
    auto cutOff = makeSession();
    // One attempt yields both log lines checked below, although its message mentions only the
    // refusal.
    EXPECT_EQ(failureMessage(signIn(*cutOff, "ana.lima@example.com", kWrongPassword)), "Wrong email or password.");
    clearScripts();
    // A successful round follows, so that the right password and real tokens also pass through the
    // code that logs.
    signInAll(*session);
    testkit::runTask(session->signOut());

    // The secret check itself runs after every test of this file; here the log must have
    // something to check.
    const auto lines = LogCapture::lines();
    const auto mentions = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("login: Notes answered 401"));
    EXPECT_TRUE(mentions("login: Budget unreachable"));
}

TEST_F(SignInTest, AnUnwritableDataFolderFailsTheSignInKeepsNothingAndLogsTheGrantsOut) {
    // Stands in for a system that refuses to seal data, so the save fails after the servers have
    // already given their grants.
    struct Refusing : platform::protect::DataProtector {
        platform::protect::Bytes protect(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {
            throw platform::protect::ProtectError();
        }
        platform::protect::Bytes unprotect(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {
            throw platform::protect::UnprotectError();
        }
    };
    // A folder path that is a file stands for a folder that cannot be written: the tests
    // run as root, whom permission bits do not stop.
    const fs::path blocked = dataDir().parent_path() / "blocked";
    std::ofstream(blocked) << "not a folder";
    struct Case {
        const char* what;
        fs::path vault;
        std::shared_ptr<platform::protect::DataProtector> protector;
    };
    const Case cases[] = {
        {"sealing refused", vaultFile(), std::make_shared<Refusing>()},
        {"folder not writable", blocked / "vault.bin", protector()},
    };
    for (const auto& c : cases) {
        clearScripts();
        std::map<HubApp, std::size_t> logoutsBefore;
        // The servers' request lists carry over from one case to the next, so the check below
        // looks for one more logout than before and not for a total.
        for (HubApp app : hub::kHubApps) logoutsBefore[app] = server(app).requests(Endpoint::logout).size();
        // Built by hand because the case chooses the vault path and the protector.
        hub::SessionManager session(config(), device(), std::make_unique<hub::DpapiFileVault>(c.vault, c.protector));
        int notified = 0;
        QObject::connect(&session, &hub::SessionManager::changed, [&] { ++notified; });

        // A sign-in that cannot be stored throws instead of returning SignInFailed. An exception
        // of another type is not caught here and fails the test.
        try {
            testkit::runTask(session.signIn("ana.lima@example.com", kPassword));
            ADD_FAILURE() << c.what << ": the sign-in did not fail";
        } catch (const hub::SignInNotStored& error) {
            // The message has to name the folder, which is the data folder in the first case and
            // `blocked` in the second.
            EXPECT_THAT(error.what(), testing::HasSubstr(c.vault.parent_path().string())) << c.what;
            EXPECT_THAT(error.what(), testing::HasSubstr("could not be saved")) << c.what;
        }
        EXPECT_FALSE(fs::exists(vaultFile())) << c.what;
        EXPECT_EQ(notified, 0) << c.what;
        EXPECT_FALSE(session.isSignedIn()) << c.what;
        EXPECT_FALSE(session.user()) << c.what;
        for (HubApp app : hub::kHubApps) {
            EXPECT_EQ(session.state(app), AppAuthState::signedOut) << c.what;
            EXPECT_FALSE(session.tokens(app)) << c.what;
            // Every grant the servers gave is ended at once.
            EXPECT_EQ(server(app).requests(Endpoint::logout).size(), logoutsBefore[app] + 1) << c.what;
        }
    }
}

TEST_F(SignInTest, DisposeCancelsRequestsInFlightAndStopsNotifying) {
    auto session = makeSession();
    signInAll(*session);
    // The refresh stays open until something cancels it, so only dispose can end it within the
    // time allowed below.
    server(HubApp::notes).script(Endpoint::refresh, testkit::Reply::hang());
    int notified = 0;
    QObject::connect(session.get(), &hub::SessionManager::changed, [&] { ++notified; });

    auto pending = session->refresh(HubApp::notes);
    // A QCoro task starts running when it is called, so the request goes out without being
    // awaited. Waiting for its arrival makes sure that dispose meets a request in flight.
    ASSERT_TRUE(testkit::waitUntil([&] { return !server(HubApp::notes).requests(Endpoint::refresh).empty(); }));
    session->dispose();

    try {
        // The limit of two seconds turns a missed cancellation into a failure instead of a stuck
        // test.
        testkit::runTask(std::move(pending), 2s);
        ADD_FAILURE() << "the refresh did not fail";
    } catch (const hub::HubUnavailable& error) {
        EXPECT_STREQ(error.what(), "Can't reach Notes.");
    }
    // After dispose the state still changes, but the signal is no longer sent.
    session->markNeedsSignIn(HubApp::notes);
    EXPECT_EQ(session->state(HubApp::notes), AppAuthState::needsSignIn);
    EXPECT_EQ(notified, 0);
}
