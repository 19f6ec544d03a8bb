// Budget sign-in and account against the fake budget server.

#include <string>

#include <gtest/gtest.h>

#include "budget/tests/budget_app_support.h"

using namespace budget;
using namespace budgettest;
using testkit::Reply;

namespace {

// Three users whose profile currency cannot be adopted: one has none, and the others have a code
// one letter too short or too long.
const std::string kNoCurrency = "01HNOCUR000000000000000000";
const std::string kTwoLetters = "01HTWOLET00000000000000000";
const std::string kFourLetters = "01HFOURLET0000000000000000";

// Does not sign in by itself, as many of these tests start without a session. Those that need one
// call signIn() before restore().
class AuthTest : public ::testing::Test, public ScopeFixture {
protected:
    AuthTest() {
        auto add = [&](const std::string& ulid, const std::string& name, std::optional<std::string> currency) {
            auto account = person(ulid, name);
            account.defaultCurrency = std::move(currency);
            server.addAccount(account);
        };
        add(kNoCurrency, "Nora", std::nullopt);
        add(kTwoLetters, "Tom", std::string("EU"));
        add(kFourLetters, "Fay", std::string("EURO"));
    }

    // Gives a null Json when nothing was sent. The comparison then fails with a readable message,
    // where back() on an empty list would be undefined behaviour.
    Json lastBody(const std::string& method, const std::string& path) {
        const auto sent = server.requests(method, path);
        return sent.empty() ? Json() : Json::parse(sent.back().body);
    }

    template <class T>
    T run(QCoro::Task<T> task) {
        return runLong(std::move(task));
    }

    // A stored ledger row and both cursors, as a synced device has them.
    void seedLocalData(Scope& scope) {
        // The account goes through the repository, but the cursors are written straight to the
        // store, so they need the fixture's "budget." prefix spelled out. The currency is there to
        // show whether a test keeps or wipes settings.
        run(scope.accountRepository().create("Cash", "cash", "EUR", "c", 0, true));
        prefsStore->setString("budget.sync.last_pulled_at.v6", "2025-01-01T00:00:00.000Z");
        prefsStore->setString("budget.sync.shared_last_pulled_at.v7", "2025-01-01T00:00:00.000Z");
        prefsStore->setString("budget.currency", "EUR");
    }
};

TEST_F(AuthTest, LoginTrimsOnlyTheLogin) {
    auto scope = makeScope(false);
    // The space in front of the password is sent along, so the server refuses it.
    EXPECT_THROW(run(scope->auth().login("anna@example.com", " secret")), ApiException);
    // A failed login leaves the state where it was. It does not count as signing out, and no
    // tokens are stored.
    EXPECT_EQ(scope->auth().state().status, AuthStatus::unknown);
    EXPECT_FALSE(tokens->session);

    run(scope->auth().login("  anna@example.com \n", "secret"));
    const Json body = lastBody("POST", "/auth/login");
    EXPECT_EQ(body["login"], "anna@example.com");
    ASSERT_TRUE(scope->auth().signedIn());
    EXPECT_EQ(scope->auth().state().user->ulid, kAnna);
    ASSERT_TRUE(tokens->session);
    // A 3-letter profile currency becomes the setting; nothing is sent back.
    EXPECT_EQ(scope->currency(), "EUR");
    EXPECT_TRUE(server.requests("PUT", "/profile").empty());
}

TEST_F(AuthTest, LoginWithoutAUsableCurrencySendsTheLocalOne) {
    for (const auto& [ulid, handle] : {std::pair{kNoCurrency, "nora"}, {kTwoLetters, "tom"}, {kFourLetters, "fay"}}) {
        // Clears the requests so that lastBody sees the PUT of this round, and the session below
        // so that the previous user is not carried over.
        server.clearRequests();
        tokens->session.reset();
        auto scope = makeScope(false);
        run(scope->auth().login(std::string(handle) + "@example.com", "secret"));
        EXPECT_TRUE(scope->auth().signedIn()) << handle;
        EXPECT_EQ(scope->currency(), "USD") << handle;
        EXPECT_EQ(lastBody("PUT", "/profile"), Json::parse(R"({"default_currency":"USD"})")) << handle;
    }
    // A failing profile update does not fail the login, and the user stays as signed in.
    server.script("PUT", "/profile", Reply::json(500, {{"message", "Down"}}));
    tokens->session.reset();
    auto scope = makeScope(false);
    run(scope->auth().login("fay@example.com", "secret"));
    ASSERT_TRUE(scope->auth().signedIn());
    // Without an answer to the update there is no newer user, so the unusable code from the login
    // answer is still there.
    EXPECT_EQ(scope->auth().state().user->defaultCurrency, "EURO");
}

TEST_F(AuthTest, RegisterTrimsTheNamesAndReportsAnAccountWithoutTokens) {
    auto scope = makeScope(false);
    run(scope->auth().registerAccount(" new@example.com ", " New Person ", " pass word ", " newbie "));
    const Json body = lastBody("POST", "/auth/register");
    EXPECT_EQ(body["email"], "new@example.com");
    EXPECT_EQ(body["name"], "New Person");
    EXPECT_EQ(body["username"], "newbie");
    // The password keeps both outer spaces while the other three fields lose theirs, which matches
    // what login sends later.
    EXPECT_EQ(body["password"], " pass word ");
    EXPECT_TRUE(scope->auth().signedIn());

    struct Case {
        Json answer;
        std::string message;
    };
    // The first answer brings its own text. The second has a null token and no message, so the
    // fixed text is used; a null token counts as no token.
    for (const auto& c : {Case{{{"message", "Check your inbox."}}, "Check your inbox."},
                          Case{{{"access_token", nullptr}}, kAccountCreatedMessage}}) {
        // The table holds budget::Json and the reply takes nlohmann::json, so the value crosses
        // over as text.
        server.scriptOnce("POST", "/auth/register", Reply::json(201, nlohmann::json::parse(c.answer.dump())));
        auto other = makeScope(false);
        try {
            run(other->auth().registerAccount("x@example.com", "X", "pw", "x"));
            FAIL() << "an answer without tokens signed in";
        } catch (const ApiException& error) {
            // The exception carries the success status 201, which lets a caller tell an account
            // that was created from a refused registration.
            EXPECT_EQ(error.statusCode(), 201);
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_EQ(other->auth().state().status, AuthStatus::unknown);
    }
}

TEST_F(AuthTest, EmbeddedRestoreAdoptsADifferentProfileCurrencyOnly) {
    signIn();
    prefsStore->setString("budget.currency", "EUR");
    {
        auto scope = makeScope(true);
        int changes = 0;
        // Connected before restore() so that a needless change would be counted. The setting
        // already equals the profile's EUR, so none is expected.
        QObject::connect(&scope->settings(), &SettingsNotifier::changed, [&] { ++changes; });
        run(scope->auth().restore());
        EXPECT_TRUE(scope->auth().signedIn());
        EXPECT_EQ(changes, 0);
    }
    prefsStore->setString("budget.currency", "GBP");
    {
        auto scope = makeScope(true);
        run(scope->auth().restore());
        // The profile's EUR replaces the differing GBP. The setting has it at once; the stored
        // value is read after the events are drained.
        EXPECT_EQ(scope->currency(), "EUR");
        testkit::drainEvents();
        EXPECT_EQ(prefsStore->getString("budget.currency"), "EUR");
    }
    // Standalone the setting is left alone.
    prefsStore->setString("budget.currency", "GBP");
    auto scope = makeScope(false);
    run(scope->auth().restore());
    EXPECT_EQ(scope->currency(), "GBP");
    // None of the three restores so far sent a request: the profile currency comes from the stored
    // session, not from the server.
    EXPECT_TRUE(server.requests().empty());

    tokens->session.reset();
    auto signedOut = makeScope(true);
    run(signedOut->auth().restore());
    // Without a session restore() settles on signed out. Unknown is the state before it has run.
    EXPECT_EQ(signedOut->auth().state().status, AuthStatus::signedOut);
}

TEST_F(AuthTest, SessionExpiredCallsTheHostOnceUntilHealthy) {
    signIn();
    auto scope = makeScope(true);
    run(scope->auth().restore());
    // The first call tells the host and the second is swallowed until something marks the session
    // as working again. The embedded state stays signed in, because the host decides what happens
    // next.
    scope->auth().sessionExpired();
    scope->auth().sessionExpired();
    EXPECT_EQ(expiredCalls, 1);
    EXPECT_TRUE(scope->auth().signedIn());
    // Allows one more call to the host, as reconnect() does further down, so the count goes from 1
    // to 2 and then to 3.
    scope->auth().sessionHealthy();
    scope->auth().sessionExpired();
    EXPECT_EQ(expiredCalls, 2);
    run(scope->auth().reconnect());
    scope->auth().sessionExpired();
    EXPECT_EQ(expiredCalls, 3);

    // Standalone: only a signed-in state changes, and the host is not called.
    auto alone = makeScope(false);
    // Called before restore(), while the state is still unknown, so there is no signed-in state to
    // end.
    alone->auth().sessionExpired();
    EXPECT_EQ(alone->auth().state().status, AuthStatus::unknown);
    run(alone->auth().restore());
    alone->auth().sessionExpired();
    EXPECT_EQ(alone->auth().state().status, AuthStatus::signedOut);
    alone->auth().sessionExpired();
    EXPECT_EQ(alone->auth().state().status, AuthStatus::signedOut);
    // The callback is set for the standalone scope too, yet the count stays at 3.
    EXPECT_EQ(expiredCalls, 3);
}

TEST_F(AuthTest, LogoutWithTheServerUnreachableStillClearsEverything) {
    signIn();
    auto o = overrides(false);
    // The new client shares the fixture's token store, so the check on tokens below sees what this
    // scope did.
    o.apiClient = std::make_shared<ApiClient>(tokens, [] {}, testkit::FakeAccountServer::unreachableOrigin() + "/api/v1");
    Scope scope(o, options());
    run(scope.auth().restore());
    seedLocalData(scope);

    // run() would pass on an exception, so reaching the next line shows that the failed request
    // was swallowed.
    run(scope.auth().logout());
    EXPECT_EQ(scope.auth().state().status, AuthStatus::signedOut);
    EXPECT_FALSE(tokens->session);
    EXPECT_TRUE(run(db->allAccounts()).empty());
    EXPECT_FALSE(prefsStore->containsKey("budget.sync.last_pulled_at.v6"));
    EXPECT_FALSE(prefsStore->containsKey("budget.sync.shared_last_pulled_at.v7"));
    // The currency belongs to the device and survives signing out, unlike the rows and the sync
    // cursors. Deleting the account removes it as well.
    EXPECT_EQ(prefsStore->getString("budget.currency"), "EUR");
}

TEST_F(AuthTest, LogoutRevokesTheRefreshToken) {
    signIn();
    // Copied beforehand, because logging out empties the session that holds it.
    const std::string refresh = tokens->session->refreshToken;
    auto scope = makeScope(false);
    run(scope->auth().restore());
    run(scope->auth().logout());
    EXPECT_EQ(lastBody("POST", "/auth/logout")["refresh_token"], refresh);
}

TEST_F(AuthTest, DeleteAccount) {
    signIn();
    auto scope = makeScope(true);
    run(scope->auth().restore());
    seedLocalData(*scope);
    // A key of another prefix, to show that deleting the budget data leaves the rest of the shared
    // store in place.
    prefsStore->setString("notes.theme_mode", "dark");

    // A failure touches nothing local.
    server.scriptOnce("DELETE", "/me", Reply::json(500, {{"message", "Try later."}}));
    try {
        run(scope->auth().deleteAccount());
        FAIL() << "a refused deletion succeeded";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.statusCode(), 500);
        EXPECT_EQ(error.message(), "Try later.");
    }
    // Tokens, rows, settings and sign-in state are each checked, since wiping them before the
    // server agreed would lose data of an account that still exists.
    EXPECT_TRUE(tokens->session);
    EXPECT_EQ(run(db->allAccounts()).size(), 1u);
    EXPECT_TRUE(prefsStore->containsKey("budget.currency"));
    EXPECT_TRUE(scope->auth().signedIn());

    // An answer without a body gives the default text.
    const std::string refresh = tokens->session->refreshToken;
    // The status is a success but there is no text to show, so a missing body must not be treated
    // as a failed deletion.
    server.scriptOnce("DELETE", "/me", Reply::text(200, "", "application/json"));
    EXPECT_EQ(run(scope->auth().deleteAccount()), "Your Zavrik Budget data has been deleted.");
    EXPECT_EQ(lastBody("DELETE", "/me")["refresh_token"], refresh);
    EXPECT_EQ(scope->auth().state().status, AuthStatus::signedOut);
    EXPECT_FALSE(tokens->session);
    EXPECT_TRUE(run(db->allAccounts()).empty());
    EXPECT_FALSE(prefsStore->containsKey("budget.currency"));
    EXPECT_EQ(prefsStore->getString("notes.theme_mode"), "dark");
}

TEST_F(AuthTest, ChangeCurrency) {
    auto scope = makeScope(true);
    run(scope->auth().restore());
    run(scope->auth().changeCurrency("CHF"));
    EXPECT_EQ(scope->currency(), "CHF");
    // Signed out, the change is kept on the device and there is no profile to update.
    EXPECT_TRUE(server.requests().empty());

    signIn();
    run(scope->auth().restore());
    int changes = 0;
    // Connected after restore(), so the signal from signing in is not counted and exactly one is
    // left for the currency.
    QObject::connect(&scope->auth(), &AuthNotifier::changed, [&] { ++changes; });
    run(scope->auth().changeCurrency("JPY"));
    EXPECT_EQ(lastBody("PUT", "/profile"), Json::parse(R"({"default_currency":"JPY"})"));
    EXPECT_EQ(scope->auth().state().user->defaultCurrency, "JPY");
    EXPECT_EQ(changes, 1);
    // The stored session is updated along with the state in memory. A later scope starts from that
    // session, so a stale value there would bring the old currency back.
    EXPECT_EQ(tokens->session->user.defaultCurrency, "JPY");

    // A refused update keeps the local change.
    run(scope->auth().changeCurrency("XY"));
    EXPECT_EQ(scope->currency(), "XY");
    // The setting and the profile now differ: the setting has the new value, and the user keeps
    // the last one the server accepted.
    EXPECT_EQ(scope->auth().state().user->defaultCurrency, "JPY");
}

// The next pane restores the currency the user changed in the last one.
TEST_F(AuthTest, ChangedCurrencyOutlivesTheScope) {
    signIn();
    {
        auto scope = makeScope(true);
        run(scope->auth().restore());
        EXPECT_EQ(scope->currency(), "EUR");
        run(scope->auth().changeCurrency("SEK"));
        // Closes the first pane explicitly before the next one is made over the same database,
        // preferences and token store.
        scope->dispose();
    }
    // The host copies the session's currency into the setting while the pane is closed.
    prefsStore->setString("budget.currency", tokens->session->user.defaultCurrency.value_or(""));
    auto next = makeScope(true);
    run(next->auth().restore());
    // Both the copied setting and restore() take their value from the stored session. If
    // changeCurrency had updated just the first scope, the session would still say EUR and this
    // would read EUR.
    EXPECT_EQ(next->currency(), "SEK");
}

}  // namespace
