/*
 * Follows the tokens of a signed-in session through their life: loading from the vault,
 * refreshing, reconnecting an app, marking an app as signed out, and signing out. Most tests sign
 * in through the fixture, provoke one event at a fake server or on the clock, and compare the
 * session's tokens and states with the requests that the servers saw. A second session built over
 * the same folder shows what was written to disk. Tests that need overlapping calls hold or delay
 * an answer and wait until the request has arrived before they go on.
 */
#include <array>
#include <functional>
#include <future>
#include <set>

#include "session_fixture.h"

using namespace session_test;
using namespace std::chrono_literals;
using hub::HubUnavailable;
using hub::SignInRequired;
using hub::TokenSet;

namespace {

class TokensTest : public SessionFixture {
protected:
    // The clock set so that `app`'s access token has exactly `left` seconds to live.
    void leave(hub::SessionManager& session, HubApp app, std::int64_t left) {
        // Takes the expiry from the session, so the app must hold tokens when this is called. With
        // an expiry of 1000 and `left` at 60 the clock is set to 940.
        freezeClockAt(std::chrono::system_clock::time_point(std::chrono::seconds(session.tokens(app)->exp - left)));
    }
};

// The message of the exception a task ends with, checked for its type.
template <typename Error, typename T>
std::string failureOf(QCoro::Task<T> task) {
    // Folds type and text into one string, so a single EXPECT_EQ checks both. The handler for
    // Error has to stand before the one for std::exception, because handlers are tried in order
    // and the general one would catch everything.
    try {
        testkit::runTask(std::move(task));
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("wrong error: ") + other.what();
    }
    // A task that succeeds gives this text, which matches none of the expected messages.
    return "no error";
}

// Holds a server's answer until the test lets it go.
class Hold {
public:
    Hold() : _released(_promise.get_future().share()) {}
    testkit::FakeServer::Handler answering(testkit::Reply reply) {
        // The handler keeps its own copy of the shared future, so it does not refer back to this
        // object, and several requests can wait on the same release.
        auto released = _released;
        return [released, reply](const testkit::RecordedRequest&) {
            // The wait ends after ten seconds at the latest, so a test that fails before release()
            // does not block the server for good. Once released, later requests are answered
            // without waiting.
            released.wait_for(10s);
            return reply;
        };
    }
    // May be called once per object: setting a promise a second time throws.
    void release() { _promise.set_value(); }

private:
    // Declared before the future because members are initialised in this order and the constructor
    // takes the future from the promise.
    std::promise<void> _promise;
    std::shared_future<void> _released;
};

}  // namespace

TEST_F(TokensTest, ANewSessionOverTheSameFolderStartsSignedInAndTheFileHidesEverything) {
    std::map<HubApp, TokenSet> tokens;
    {
        // The inner block destroys the first session, so the later one can only know what the file
        // holds.
        auto session = makeSession();
        signInAll(*session);
        for (HubApp app : hub::kHubApps) tokens[app] = *session->tokens(app);
    }
    auto later = makeSession();
    EXPECT_TRUE(later->isSignedIn());
    EXPECT_EQ(later->user()->email, "ana.lima@example.com");
    for (HubApp app : hub::kHubApps) {
        EXPECT_EQ(later->state(app), AppAuthState::signedIn);
        EXPECT_EQ(later->tokens(app), tokens[app]);
    }

    const std::string bytes = slurp(vaultFile());
    // In an empty file none of the texts would be found, and the search below would pass without
    // proving anything.
    ASSERT_FALSE(bytes.empty());
    // The person's data and the password are joined below by all eight tokens. Finding any one of
    // them in the file means that it was stored readable.
    std::vector<std::string> clear{"ana.lima@example.com", kPassword, ana.ulid, "Ana Lima"};
    for (const auto& [app, set] : tokens) {
        clear.push_back(set.access);
        clear.push_back(set.refresh);
    }
    for (const auto& text : clear) EXPECT_EQ(bytes.find(text), std::string::npos) << text;
}

// The file is intact but opened as another user in one case, and damaged in the other. Both must
// lead to a plain signed-out start and not to an exception from the constructor.
TEST_F(TokensTest, AVaultThatCannotBeOpenedStartsSignedOut) {
    {
        auto session = makeSession();
        signInAll(*session);
    }
    struct Case {
        const char* what;
        std::function<std::unique_ptr<hub::SessionManager>()> open;
    };
    const std::string sealed = slurp(vaultFile());
    const Case cases[] = {
        {"copied to another user", [&] { return makeSession({}, "someone-else"); }},
        {"tampered with",
         [&] {
             std::string bytes = sealed;
             // Flipping a single bit in the middle keeps the length, so the change has to be
             // noticed from the content.
             bytes[bytes.size() / 2] ^= 0x20;
             std::ofstream(vaultFile(), std::ios::binary | std::ios::trunc) << bytes;
             return makeSession();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the intact bytes, whatever the previous one did to the file. The
        // temporary stream is closed at the end of the statement, before the session reads the
        // file.
        std::ofstream(vaultFile(), std::ios::binary | std::ios::trunc) << sealed;
        auto session = c.open();
        EXPECT_FALSE(session->isSignedIn());
        for (HubApp app : hub::kHubApps) {
            EXPECT_EQ(session->state(app), AppAuthState::signedOut);
            EXPECT_FALSE(session->tokens(app));
        }
    }
}

// The vault keeps the user and the tokens. After a restart an app without tokens is needsSignIn,
// whatever the reason was before.
TEST_F(TokensTest, StatesAfterARestartComeFromTheVault) {
    {
        server(HubApp::radar).script(Endpoint::login, testkit::FakeAccountServer::noAccess());
        makeUnreachable(HubApp::budget);
        auto session = makeSession();
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*session)));
        ASSERT_EQ(session->state(HubApp::radar), AppAuthState::noAccess);
    }
    auto later = makeSession();
    EXPECT_EQ(later->state(HubApp::notes), AppAuthState::signedIn);
    EXPECT_EQ(later->state(HubApp::budget), AppAuthState::needsSignIn);
    // No access is not stored.
    EXPECT_EQ(later->state(HubApp::radar), AppAuthState::needsSignIn);
    // Losing the reason does not change what is shown: Radar is hidden in both states.
    EXPECT_FALSE(later->visible(HubApp::radar));
}

TEST_F(TokensTest, AccessTokenRefreshesWhenSixtySecondsOrLessAreLeft) {
    auto session = makeSession();
    signInAll(*session);
    const TokenSet before = *session->tokens(HubApp::notes);

    // Together with the 60 below this pins the limit: 61 seconds left returns the stored token
    // without a request, and exactly 60 already refreshes.
    leave(*session, HubApp::notes, 61);
    EXPECT_EQ(testkit::runTask(session->accessToken(HubApp::notes)), before.access);
    EXPECT_TRUE(server(HubApp::notes).requests(Endpoint::refresh).empty());

    leave(*session, HubApp::notes, 60);
    const std::string fresh = testkit::runTask(session->accessToken(HubApp::notes));
    ASSERT_EQ(server(HubApp::notes).requests(Endpoint::refresh).size(), 1u);
    EXPECT_EQ(server(HubApp::notes).requests(Endpoint::refresh).front().json(),
              nlohmann::json({{"refresh_token", before.refresh}}));
    // The caller whose request triggered the refresh gets the new token, not the one that is about
    // to expire.
    EXPECT_NE(fresh, before.access);
    EXPECT_EQ(session->tokens(HubApp::notes)->access, fresh);
    // The server rotated the refresh token; the session keeps the new one.
    EXPECT_EQ(server(HubApp::notes).liveRefreshTokens(), std::set<std::string>{session->tokens(HubApp::notes)->refresh});

    // Without a vault nobody is signed in, so asking for a token ends in SignInRequired. The
    // temporary session lives until the end of the full expression, and so until the task has
    // finished.
    std::filesystem::remove(vaultFile());
    EXPECT_EQ(failureOf<SignInRequired>(makeSession()->accessToken(HubApp::focus)), "Sign in to Focus again.");
}

TEST_F(TokensTest, ConcurrentCallersShareOneRefreshPerApp) {
    // Tokens that live 30 seconds are below the 60-second limit from the start, so every
    // accessToken call finds one due. This must be set before the sign-in that issues them.
    for (HubApp app : hub::kHubApps) server(app).setAccessTtl(30s);
    auto session = makeSession();
    signInAll(*session);
    // Set after the sign-in, so that only the refreshes are slowed and the second caller arrives
    // while the first request is still open.
    for (HubApp app : hub::kHubApps) server(app).setDelay(100ms);

    std::vector<std::pair<HubApp, QCoro::Task<std::string>>> callers;
    for (HubApp app : hub::kHubApps) {
        callers.emplace_back(app, session->accessToken(app));
        // The tasks start at the call, so this one joins the refresh begun on the line before.
        callers.emplace_back(app, session->accessToken(app));
    }
    std::map<HubApp, std::set<std::string>> answers;
    for (auto& [app, task] : callers) answers[app].insert(testkit::runTask(std::move(task)));

    for (HubApp app : hub::kHubApps) {
        SCOPED_TRACE(hub::name(app));
        // The renewed tokens are short-lived too, yet the second caller must not take that as a
        // reason to refresh again.
        EXPECT_EQ(server(app).requests(Endpoint::refresh).size(), 1u);
        // Equal answers collapse in the set, so a single element shows that both callers received
        // the same token.
        EXPECT_EQ(answers[app], std::set<std::string>{session->tokens(app)->access}) << "both callers get the new token";
    }
}

TEST_F(TokensTest, ARefreshRightAfterAnotherIsAnsweredFromTheStore) {
    auto session = makeSession();
    signInAll(*session);
    // `after` is the pause between two refreshes, and `requests` is how many of them reach the
    // server.
    struct Case {
        std::chrono::seconds after;
        std::size_t requests;
    };
    // After one second the second refresh returns the stored set, and after two it goes to the
    // server, so a gap of exactly two seconds is already outside the window.
    for (const Case c : {Case{1s, 1u}, Case{2s, 2u}}) {
        SCOPED_TRACE(c.after.count());
        server(HubApp::budget).http().clearRequests();
        const TokenSet first = testkit::runTask(session->refresh(HubApp::budget));
        advanceClock(c.after);
        const TokenSet second = testkit::runTask(session->refresh(HubApp::budget));
        EXPECT_EQ(server(HubApp::budget).requests(Endpoint::refresh).size(), c.requests);
        // The two sets are equal exactly when only one request was sent. In the other case
        // rotation must have produced a new set.
        EXPECT_EQ(second == first, c.requests == 1u);
        EXPECT_EQ(session->tokens(HubApp::budget), second);
        // Moves past the window, because otherwise the first refresh of the next case would be
        // answered from the store and its count would be one short.
        advanceClock(5s);
    }
}

// The optional second argument of refresh is the access token that failed for the caller. If the
// session already holds another one, that one is returned. If it is still the current one, a
// request is needed.
TEST_F(TokensTest, AFailedAccessTokenThatWasAlreadyReplacedIsNotRefreshedAgain) {
    auto session = makeSession();
    signInAll(*session);
    const std::string old = session->tokens(HubApp::focus)->access;
    const TokenSet renewed = testkit::runTask(session->refresh(HubApp::focus));

    // `old` was replaced by the refresh above, so the caller gets `renewed` and the server's count
    // stays at one.
    EXPECT_EQ(testkit::runTask(session->refresh(HubApp::focus, old)), renewed);
    EXPECT_EQ(server(HubApp::focus).requests(Endpoint::refresh).size(), 1u);

    // The current token itself failed: renew, even inside the two-second window.
    const TokenSet again = testkit::runTask(session->refresh(HubApp::focus, renewed.access));
    EXPECT_EQ(server(HubApp::focus).requests(Endpoint::refresh).size(), 2u);
    EXPECT_NE(again.access, renewed.access);
}

// Separates refusals from passing trouble. 400, 401, 422 and a 403 with the no-access answer drop
// the tokens and raise SignInRequired. Any other failure in the table keeps them and raises
// HubUnavailable, so a later attempt can still succeed.
TEST_F(TokensTest, RefreshOutcomes) {
    struct Case {
        const char* what;
        testkit::Reply reply;
        // Needed beside `reply` because a server that nobody can connect to has no answer to
        // script.
        bool unreachable;
        std::string message;
        AppAuthState state;  // after
        bool keepsTokens;
    };
    const auto refused = [](int status) { return testkit::FakeAccountServer::status(status); };
    const Case cases[] = {
        {"401", refused(401), false, "Sign in to Notes again.", AppAuthState::needsSignIn, false},
        {"400", refused(400), false, "Sign in to Notes again.", AppAuthState::needsSignIn, false},
        {"422", refused(422), false, "Sign in to Notes again.", AppAuthState::needsSignIn, false},
        {"403 no access", testkit::FakeAccountServer::noAccess(), false, "Sign in to Notes again.",
         AppAuthState::noAccess, false},
        {"403 without the code", refused(403), false, "Notes is not available right now.", AppAuthState::signedIn, true},
        {"503", refused(503), false, "Notes is not available right now.", AppAuthState::signedIn, true},
        {"200 without tokens", testkit::FakeAccountServer::unexpectedAnswer(), false,
         "Notes is not available right now.", AppAuthState::signedIn, true},
        {"no answer", testkit::Reply::drop(), false, "Can't reach Notes.", AppAuthState::signedIn, true},
        {"nobody listening", {}, true, "Can't reach Notes.", AppAuthState::signedIn, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearScripts();
        std::filesystem::remove(vaultFile());
        // Signs in with a session of its own while the servers still answer, and destroys it. The
        // session under test is then built from the vault, after the trouble has been arranged.
        auto signingIn = makeSession();
        signInAll(*signingIn);
        signingIn.reset();

        if (c.unreachable) {
            makeUnreachable(HubApp::notes);
        } else {
            server(HubApp::notes).script(Endpoint::refresh, c.reply);
        }
        auto session = makeSession();
        const auto before = session->tokens(HubApp::notes);
        int notified = 0;
        QObject::connect(session.get(), &hub::SessionManager::changed, [&] { ++notified; });

        // In this table a state other than signedIn marks a refusal, so the expected exception
        // type and the number of signals follow from it.
        const bool refusal = c.state != AppAuthState::signedIn;
        const std::string message = refusal ? failureOf<SignInRequired>(session->refresh(HubApp::notes))
                                            : failureOf<HubUnavailable>(session->refresh(HubApp::notes));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(session->state(HubApp::notes), c.state);
        // Passing trouble changes neither state nor tokens, so listeners hear nothing.
        EXPECT_EQ(notified, refusal ? 1 : 0);
        EXPECT_EQ(session->tokens(HubApp::notes), c.keepsTokens ? before : std::nullopt);
        // Nothing else moved, on disk either.
        EXPECT_EQ(makeSession()->tokens(HubApp::notes), session->tokens(HubApp::notes));
        EXPECT_EQ(session->state(HubApp::budget), AppAuthState::signedIn);
        EXPECT_TRUE(session->tokens(HubApp::budget));
    }
}

// A refresh from before a sign-out must not touch the sign-in that came after it. Without that
// separation the late 401 would drop the new tokens of Notes.
TEST_F(TokensTest, ARefreshAnsweredAfterSignOutAndSignInChangesNothing) {
    auto session = makeSession();
    signInAll(*session);
    Hold hold;
    server(HubApp::notes).http().on("POST", "/api/v1/auth/refresh",
                                    hold.answering(testkit::FakeAccountServer::status(401)));

    auto pending = session->refresh(HubApp::notes);
    // The request must have left before the sign-out; otherwise there would be no late answer to
    // test.
    ASSERT_TRUE(testkit::waitUntil([&] { return !server(HubApp::notes).requests(Endpoint::refresh).empty(); }));
    testkit::runTask(session->signOut());
    signInAll(*session);
    const auto signedInAgain = session->tokens(HubApp::notes);
    hold.release();

    // The waiting caller still gets the refusal of its own request, even though the session is
    // signed in again.
    EXPECT_EQ(failureOf<SignInRequired>(std::move(pending)), "Sign in to Notes again.");
    EXPECT_EQ(session->state(HubApp::notes), AppAuthState::signedIn);
    EXPECT_EQ(session->tokens(HubApp::notes), signedInAgain);
}

// Callers normally share a running refresh. After a sign-out and a new sign-in they must not join
// the old one, since its answer belongs to tokens that are gone.
TEST_F(TokensTest, ARefreshInFlightIsForgottenBySignOutSoANewOneCanStart) {
    auto session = makeSession();
    signInAll(*session);
    Hold hold;
    server(HubApp::notes).http().on("POST", "/api/v1/auth/refresh",
                                    hold.answering(testkit::FakeAccountServer::status(401)));
    auto stale = session->refresh(HubApp::notes);
    ASSERT_TRUE(testkit::waitUntil([&] { return server(HubApp::notes).requests(Endpoint::refresh).size() == 1; }));
    testkit::runTask(session->signOut());
    signInAll(*session);
    // Rules out that the next refresh is answered from the store because another one was recent.
    advanceClock(10s);

    // The held route still holds; a new refresh must go out on its own.
    auto fresh = session->refresh(HubApp::notes);
    // The count can only reach two while the first answer is held if the new refresh sent its own
    // request.
    EXPECT_TRUE(testkit::waitUntil([&] { return server(HubApp::notes).requests(Endpoint::refresh).size() == 2; }));
    hold.release();
    EXPECT_EQ(failureOf<SignInRequired>(std::move(stale)), "Sign in to Notes again.");
    EXPECT_EQ(failureOf<SignInRequired>(std::move(fresh)), "Sign in to Notes again.");
    // Both requests were refused, but only the second belongs to the current sign-in, and it is
    // the one that moves Notes to needsSignIn.
    EXPECT_EQ(session->state(HubApp::notes), AppAuthState::needsSignIn);
}

TEST_F(TokensTest, ReconnectWithThePasswordRestoresTheAppAndBringsRadarBack) {
    // Only the first login to Radar is refused, so the retry made during the reconnect can
    // succeed.
    server(HubApp::radar).scriptOnce(Endpoint::login, testkit::FakeAccountServer::status(401));
    auto session = makeSession();
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*session)));
    ASSERT_EQ(session->state(HubApp::radar), AppAuthState::needsSignIn);
    server(HubApp::notes).scriptOnce(Endpoint::refresh, testkit::FakeAccountServer::status(401));
    // The returned text is not needed; the call only brings Notes into needsSignIn.
    failureOf<SignInRequired>(session->refresh(HubApp::notes));
    ASSERT_EQ(session->state(HubApp::notes), AppAuthState::needsSignIn);
    // Removes the login of the first sign-in, so that front() below is the one sent by the
    // reconnect.
    server(HubApp::notes).http().clearRequests();

    const auto result = testkit::runTask(session->reconnect(HubApp::notes, kPassword));

    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result)) << failureMessage(result);
    EXPECT_EQ(std::get<hub::SignInOk>(result).user, session->user());
    // reconnect receives only the password. The identifier is the email of the user the session
    // already knows.
    EXPECT_EQ(server(HubApp::notes).requests(Endpoint::login).front().json(),
              nlohmann::json({{"login", "ana.lima@example.com"}, {"password", kPassword}}));
    // The loop includes Radar: the password given for Notes was also used to bring Radar back.
    for (HubApp app : hub::kHubApps) {
        EXPECT_EQ(session->state(app), AppAuthState::signedIn) << hub::name(app);
        EXPECT_TRUE(session->tokens(app)) << hub::name(app);
    }
    EXPECT_EQ(makeSession()->tokens(HubApp::radar), session->tokens(HubApp::radar));
}

TEST_F(TokensTest, ReconnectingRadarRetriesNothingElse) {
    auto session = makeSession();
    signInAll(*session);
    // Two apps are out, so a reconnect that retried more than Radar would show up at Notes.
    session->markNeedsSignIn(HubApp::notes);
    session->markNeedsSignIn(HubApp::radar);
    for (HubApp app : hub::kHubApps) server(app).http().clearRequests();

    const auto result = testkit::runTask(session->reconnect(HubApp::radar, kPassword));

    EXPECT_TRUE(std::holds_alternative<hub::SignInOk>(result));
    EXPECT_EQ(session->state(HubApp::radar), AppAuthState::signedIn);
    EXPECT_EQ(session->state(HubApp::notes), AppAuthState::needsSignIn);
    EXPECT_EQ(server(HubApp::notes).http().requestCount(), 0u);
}

// Each failure leaves Budget without tokens, and only the no-access answer changes its state. An
// account other than the signed-in one is turned away as a mismatch even though the server
// accepted the password.
TEST_F(TokensTest, ReconnectFailures) {
    const Account bob{"01JMM8D7D0X6U3V6S6Y8J7O7FR", "ana.lima@example.com", "bob", "Bob", kPassword, std::nullopt};
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string password;
        std::string message;
        hub::SignInFailure kind;
        AppAuthState state;
    };
    const Case cases[] = {
        {"wrong password", [] {}, kWrongPassword, "Wrong password.", hub::SignInFailure::invalid,
         AppAuthState::needsSignIn},
        {"no access", [&] { server(HubApp::budget).script(Endpoint::login, testkit::FakeAccountServer::noAccess()); },
         kPassword, "This account can't use Budget.", hub::SignInFailure::unreachable, AppAuthState::noAccess},
        {"another account", [&] { server(HubApp::budget).script(Endpoint::login, server(HubApp::budget).grantFor(bob)); },
         kPassword, "That is a different account.", hub::SignInFailure::mismatch, AppAuthState::needsSignIn},
        {"too many attempts",
         [&] { server(HubApp::budget).script(Endpoint::login, testkit::FakeAccountServer::status(429)); }, kPassword,
         "Too many sign-in attempts. Wait a minute and try again.", hub::SignInFailure::unreachable,
         AppAuthState::needsSignIn},
        {"unreachable", [&] { makeUnreachable(HubApp::budget); }, kPassword, "Can't reach Budget. Check your connection.",
         hub::SignInFailure::unreachable, AppAuthState::needsSignIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearScripts();
        std::filesystem::remove(vaultFile());
        {
            // This session leaves a vault with a known user but no Budget tokens, which is the
            // starting point of a reconnect.
            auto signingIn = makeSession();
            signInAll(*signingIn);
            signingIn->markNeedsSignIn(HubApp::budget);
        }
        // Taken first: a scripted grant for another account is issued by the arrangement.
        const auto liveBefore = server(HubApp::budget).liveRefreshTokens();
        c.arrange();
        auto session = makeSession();

        const auto result = testkit::runTask(session->reconnect(HubApp::budget, c.password));

        const auto* failed = std::get_if<hub::SignInFailed>(&result);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->message, c.message);
        EXPECT_EQ(failed->failure, c.kind);
        EXPECT_EQ(session->state(HubApp::budget), c.state);
        EXPECT_FALSE(session->tokens(HubApp::budget));
        // Tokens from earlier sign-ins are in both sets and cancel out. In the row with Bob the
        // arrangement added one, so equality means that the reconnect logged it out.
        EXPECT_EQ(server(HubApp::budget).liveRefreshTokens(), liveBefore) << "a grant was left live";
    }

    std::filesystem::remove(vaultFile());
    clearScripts();
    // Without a vault there is no user to reconnect, so even the right password is turned down.
    const auto result = testkit::runTask(makeSession()->reconnect(HubApp::notes, kPassword));
    EXPECT_EQ(failureMessage(result), "Sign in first.");
    EXPECT_EQ(std::get<hub::SignInFailed>(result).failure, hub::SignInFailure::invalid);
}

// The marks let a caller report that an app's tokens no longer work. The session drops them in
// memory and on disk and signals only a real change of state.
TEST_F(TokensTest, MarksDropTokensAndSetStates) {
    struct Case {
        const char* what;
        bool signedIn;
        // Brings the session into its starting state before the signal counter is connected, so
        // its own signal is not counted.
        std::function<void(hub::SessionManager&)> before;
        std::function<void(hub::SessionManager&)> mark;
        HubApp app;
        AppAuthState state;
        int notified;
    };
    // markNoAccess takes no app and applies to Radar. In the second row a later markNeedsSignIn
    // for Radar must not soften noAccess, so the state stays and the count is 0. With nobody
    // signed in a mark has nothing to change either.
    const Case cases[] = {
        {"notes needs sign-in", true, [](auto&) {}, [](auto& s) { s.markNeedsSignIn(HubApp::notes); }, HubApp::notes,
         AppAuthState::needsSignIn, 1},
        {"radar without access stays so", true, [](auto& s) { s.markNoAccess(); },
         [](auto& s) { s.markNeedsSignIn(HubApp::radar); }, HubApp::radar, AppAuthState::noAccess, 0},
        {"radar has no access", true, [](auto&) {}, [](auto& s) { s.markNoAccess(); }, HubApp::radar,
         AppAuthState::noAccess, 1},
        {"nobody signed in", false, [](auto&) {}, [](auto& s) { s.markNeedsSignIn(HubApp::notes); }, HubApp::notes,
         AppAuthState::signedOut, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(vaultFile());
        auto session = makeSession();
        if (c.signedIn) signInAll(*session);
        c.before(*session);
        // Budget is not marked in any row, so its tokens show that the other apps are left alone.
        // In the last row this is empty before and after.
        const auto others = session->tokens(HubApp::budget);
        int notified = 0;
        QObject::connect(session.get(), &hub::SessionManager::changed, [&] { ++notified; });

        c.mark(*session);

        EXPECT_EQ(session->state(c.app), c.state);
        EXPECT_FALSE(session->tokens(c.app));
        EXPECT_EQ(notified, c.notified);
        EXPECT_EQ(session->tokens(HubApp::budget), others);
        auto later = makeSession();
        // Read from the vault by a new session: had the drop not been saved, the tokens would be
        // back after a restart.
        EXPECT_FALSE(later->tokens(c.app));
        EXPECT_EQ(later->tokens(HubApp::budget), others);
    }
}

TEST_F(TokensTest, SignOutRevokesEveryRefreshTokenClearsTheVaultAndSignsEveryAppOut) {
    auto session = makeSession();
    signInAll(*session);
    session->markNeedsSignIn(HubApp::radar);  // an app without tokens has nothing to revoke
    std::map<HubApp, std::string> refresh;
    // Copied now because the session no longer has the tokens once it has signed out.
    for (HubApp app : {HubApp::notes, HubApp::budget, HubApp::focus}) refresh[app] = session->tokens(app)->refresh;
    int notified = 0;
    QObject::connect(session.get(), &hub::SessionManager::changed, [&] { ++notified; });

    testkit::runTask(session->signOut());

    for (const auto& [app, token] : refresh) {
        const auto logouts = server(app).requests(Endpoint::logout);
        ASSERT_EQ(logouts.size(), 1u) << hub::name(app);
        EXPECT_EQ(logouts.front().json(), nlohmann::json({{"refresh_token", token}}));
        EXPECT_TRUE(server(app).liveRefreshTokens().empty());
    }
    // Marking Radar earlier sent no logout either, so its server has seen none at all.
    EXPECT_TRUE(server(HubApp::radar).requests(Endpoint::logout).empty());
    EXPECT_FALSE(std::filesystem::exists(vaultFile()));
    EXPECT_FALSE(session->isSignedIn());
    for (HubApp app : hub::kHubApps) {
        EXPECT_EQ(session->state(app), AppAuthState::signedOut);
        EXPECT_FALSE(session->tokens(app));
    }
    // Four apps change state, but listeners are told once.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(failureOf<SignInRequired>(session->accessToken(HubApp::notes)), "Sign in to Notes again.");
}

// Revoking is an attempt only: whatever Budget does, the local sign-out must finish, remove the
// vault file and reach the other three servers.
TEST_F(TokensTest, SignOutCompletesWhenAServerDoesNotAnswer) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"budget never answers",
         [&] { server(HubApp::budget).script(Endpoint::logout, testkit::Reply::hang()); }},
        {"budget refuses connections", [&] { makeUnreachable(HubApp::budget); }},
        {"budget answers 500", [&] { server(HubApp::budget).script(Endpoint::logout, testkit::FakeAccountServer::status(500)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearScripts();
        std::filesystem::remove(vaultFile());
        {
            auto signingIn = makeSession();
            signInAll(*signingIn);
        }
        c.arrange();
        // The logout counts below should cover this sign-out alone.
        for (HubApp app : hub::kHubApps) server(app).http().clearRequests();
        hub::SessionOptions options;
        // A short time-out only where a server holds its answer.
        if (std::string(c.what) == "budget never answers") options.revokeTimeout = 300ms;
        auto session = makeSession(options);

        // Five seconds bounds the whole sign-out, so waiting for Budget without end would fail
        // here.
        testkit::runTask(session->signOut(), 5s);

        // Budget is left out because no logout can arrive there when it refuses connections.
        for (HubApp app : {HubApp::notes, HubApp::focus, HubApp::radar}) {
            EXPECT_EQ(server(app).requests(Endpoint::logout).size(), 1u) << hub::name(app);
        }
        EXPECT_FALSE(std::filesystem::exists(vaultFile()));
        for (HubApp app : hub::kHubApps) EXPECT_EQ(session->state(app), AppAuthState::signedOut);
    }
}
