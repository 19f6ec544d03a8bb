/*
 * Checks how one workspace session serves the API clients and token stores of the budget, notes
 * and radar apps. The typed suite runs each test body once per app, with a small struct naming
 * that app's types. A typical test signs in against fake servers, scripts the answers of a probe
 * endpoint or of the token refresh, sends a request and then looks at the requests received, the
 * bearer tokens and the sign-in state. Separate tests cover the matching of auth paths, radar's
 * no-access state and the currency that budget writes back.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/src/apps/app_clients.h"
#include "session_fixture.h"

using namespace session_test;
using namespace std::chrono_literals;
using testkit::RecordedRequest;
using testkit::Reply;

namespace {

// What the tests need of each app's client and store, so one test body covers all three.
struct BudgetApp {
    static constexpr HubApp app = HubApp::budget;
    using Client = hub::HubBudgetApiClient;
    using Store = hub::HubBudgetTokenStore;
    using Stored = budget::StoredSession;
};
struct NotesApp {
    static constexpr HubApp app = HubApp::notes;
    using Client = hub::HubNotesApiClient;
    using Store = hub::HubNotesTokenStore;
    using Stored = notes::StoredSession;
};
struct RadarApp {
    static constexpr HubApp app = HubApp::radar;
    using Client = hub::HubRadarApiClient;
    using Store = hub::HubRadarTokenStore;
    using Stored = radar::StoredSession;
};

// A missing header reads as an empty string, so the comparison fails with a clear message instead
// of an exception.
std::string bearer(const RecordedRequest& request) { return request.header("Authorization").value_or(""); }

std::string apiBase(const hub::HubConfig& config, HubApp app) {
    switch (app) {
        case HubApp::budget: return config.budgetApiBase();
        case HubApp::notes: return config.notesApiBase();
        case HubApp::radar: return config.radarApiBase();
        case HubApp::focus: return config.focusApiBase();
    }
    return {};
}

// The typed tests reach these members through this->, because their base depends on a template
// parameter. The radar tests further down derive from one fixed instance and use the names
// directly.
template <typename App>
class AppClientsTest : public SessionFixture {
protected:
    static constexpr HubApp app = App::app;

    // Has to run before client() or store(), which dereference the session. A further call
    // replaces the session with a newly signed-in one.
    void signedIn() {
        session = makeSession();
        signInAll(*session);
    }

    std::unique_ptr<typename App::Client> client() {
        return std::make_unique<typename App::Client>(*session, session->config());
    }
    typename App::Store store() { return typename App::Store(*session); }

    testkit::FakeServer& http() { return server(app).http(); }
    // The client asks for "/probe"; the "/api/v1" seen by the server comes from the configured
    // base address.
    std::vector<RecordedRequest> probes() { return http().requests("GET", "/api/v1/probe"); }
    std::size_t refreshPosts() { return server(app).requests(Endpoint::refresh).size(); }

    // The status of the failure, or 0 when the probe succeeded.
    int probeStatus(typename App::Client& c) {
        try {
            testkit::runTask(c.http().get("/probe"));
        } catch (const platform::http::HttpError& error) {
            // -1 stands for a failure that carries no HTTP status, such as a dropped connection.
            // Other exception types are not caught and fail the test.
            return error.status().value_or(-1);
        }
        return 0;
    }

    std::unique_ptr<hub::SessionManager> session;
};

using Apps = ::testing::Types<BudgetApp, NotesApp, RadarApp>;
TYPED_TEST_SUITE(AppClientsTest, Apps);

}  // namespace

// The query is left out of the match: "/auth/refresh?x=1" counts, "/notes?next=/auth/refresh" does
// not, as its ending lies behind the question mark. A prefix such as "/api/v1" is allowed, a
// further segment after the endpoint is not, and the slash before "auth" is required.
TEST(AuthPath, MatchesOnlyTheFourSessionEndpointsAtTheEnd) {
    const struct {
        const char* path;
        bool expected;
    } cases[] = {
        {"/auth/login", true},
        {"/auth/register", true},
        {"/auth/refresh", true},
        {"/auth/logout", true},
        {"/auth/refresh?x=1", true},
        {"/api/v1/auth/logout", true},
        {"/auth/me", false},
        {"/auth/refresh/extra", false},
        {"/auth/login/x?y=/auth/login", false},
        {"/notes?next=/auth/refresh", false},
        {"auth/login", false},
        {"/login", false},
        {"", false},
        {"?/auth/login", false},
    };
    for (const auto& c : cases) {
        // The path is printed with a failure, since the line number is the same for each row.
        EXPECT_EQ(hub::_isAuthPath(c.path), c.expected) << c.path;
    }
}

TYPED_TEST(AppClientsTest, StoreReadsTheSessionsTokensAndUser) {
    this->signedIn();
    auto store = this->store();
    const auto stored = testkit::runTask(store.read());
    ASSERT_TRUE(stored);
    const auto tokens = this->session->tokens(this->app);
    EXPECT_EQ(stored->accessToken, tokens->access);
    EXPECT_EQ(stored->refreshToken, tokens->refresh);

    // Each app gets its own user type; only the fields the workspace knows are filled.
    const auto& user = stored->user;
    EXPECT_EQ(user.ulid, this->ana.ulid);
    EXPECT_EQ(user.name, "Ana Lima");
    EXPECT_EQ(user.username, "ana");
    // The user types have different fields, so the branch is chosen at compile time. Radar has no
    // branch and rests on the three field checks above.
    if constexpr (TypeParam::app == HubApp::budget) {
        const budget::AuthUser expected{this->ana.ulid, "Ana Lima", "ana", "ana.lima@example.com", "EUR", false};
        EXPECT_EQ(user, expected);
    } else if constexpr (TypeParam::app == HubApp::notes) {
        const notes::AuthUser expected{this->ana.ulid, "Ana Lima", "ana", "ana.lima@example.com",
                                       std::nullopt, std::nullopt, true, false};
        EXPECT_EQ(user, expected);
    }
}

TYPED_TEST(AppClientsTest, StoreAnswersNothingWithoutTokensOrWithoutUser) {
    // A user but no tokens for this app.
    this->signedIn();
    // Takes away this app's tokens but keeps the user, so the empty read below can be put down to
    // the missing tokens.
    this->session->markNeedsSignIn(this->app);
    ASSERT_TRUE(this->session->user());
    {
        auto store = this->store();
        EXPECT_FALSE(testkit::runTask(store.read()));
    }

    // Tokens for this app but no user in the vault.
    this->session.reset();
    std::filesystem::remove(this->vaultFile());
    {
        // The vault is written by hand with an "apps" entry and no user. The block ends the vault
        // object before a session opens the same file.
        hub::DpapiFileVault vault(this->vaultFile(), this->protector());
        const hub::TokenSet tokens{"access-only", "refresh-only", 4102444800};
        nlohmann::json apps = nlohmann::json::object();
        apps[std::string(hub::name(this->app))] = tokens.toJson();
        nlohmann::json contents = nlohmann::json::object();
        contents["apps"] = apps;
        vault.write(contents);
    }
    this->session = this->makeSession();
    // These two asserts prove the setup: with tokens present and the user absent, an empty read
    // can be put down to the user.
    ASSERT_TRUE(this->session->tokens(this->app));
    ASSERT_FALSE(this->session->user());
    auto store = this->store();
    EXPECT_FALSE(testkit::runTask(store.read()));
}

TYPED_TEST(AppClientsTest, WriteIsIgnoredAndClearMarksNeedsSignIn) {
    this->signedIn();
    auto store = this->store();
    const auto before = testkit::runTask(store.read());
    ASSERT_TRUE(before);

    typename TypeParam::Stored written = *before;
    written.accessToken = "written-access";
    written.refreshToken = "written-refresh";
    testkit::runTask(store.write(written));
    // Comparing the whole stored session, not just the tokens, shows that the write changed
    // nothing that a read returns.
    EXPECT_EQ(testkit::runTask(store.read()), before);
    EXPECT_EQ(this->session->tokens(this->app)->access, before->accessToken);

    testkit::runTask(store.clear());
    // Clearing reaches through the store into the session: the tokens are gone and the app's state
    // has changed, not just what this store returns.
    EXPECT_FALSE(this->session->tokens(this->app));
    EXPECT_EQ(this->session->state(this->app), AppAuthState::needsSignIn);
    EXPECT_FALSE(testkit::runTask(store.read()));
    // Only this app is touched.
    for (HubApp other : hub::kHubApps) {
        if (other != this->app) {
            EXPECT_EQ(this->session->state(other), AppAuthState::signedIn);
        }
    }
}

TYPED_TEST(AppClientsTest, ClientUsesTheConfiguredBaseAndTheSessionsToken) {
    this->signedIn();
    this->http().on("GET", "/api/v1/probe", Reply::json(200, {{"ok", true}}));
    auto c = this->client();
    // Compared with the address from the session's own configuration, so the test holds whatever
    // address the fake server has.
    EXPECT_EQ(c->http().options().baseUrl, apiBase(this->session->config(), this->app));
    EXPECT_EQ(this->probeStatus(*c), 0);
    ASSERT_EQ(this->probes().size(), 1u);
    EXPECT_EQ(bearer(this->probes()[0]), "Bearer " + this->session->tokens(this->app)->access);
    EXPECT_EQ(this->refreshPosts(), 0u);
}

// A refused refresh ends the app's sign-in and the request fails with its 401. A refresh
// that found no server, or no usable answer, refused nothing: the request fails unanswered
// (no 401 for the app to take as an ended session) and the sign-in stays.
TYPED_TEST(AppClientsTest, FailedRefreshFailsTheRequestAsRefusedOrUnanswered) {
    const struct {
        const char* name;
        Reply refresh;
        int probe;  // the failure's status, -1 for none
        AppAuthState state;
        bool tokensKept;
    } cases[] = {
        {"refused", testkit::FakeAccountServer::status(401), 401, AppAuthState::needsSignIn, false},
        {"server error", testkit::FakeAccountServer::status(500), -1, AppAuthState::signedIn, true},
        {"no answer", Reply::drop(), -1, AppAuthState::signedIn, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Signs in anew for each case, because the refused refresh takes the app's tokens away.
        this->signedIn();
        this->http().clearRequests();
        // Refreshes are counted as a difference, so those of earlier cases do not matter.
        const std::size_t refreshesBefore = this->refreshPosts();
        // The probe answers 401 each time it is asked, so a replay would show up as a second
        // probe.
        this->http().on("GET", "/api/v1/probe", Reply::json(401, {{"message", "Expired."}}));
        this->server(this->app).script(Endpoint::refresh, c.refresh);
        auto client = this->client();

        EXPECT_EQ(this->probeStatus(*client), c.probe);
        EXPECT_EQ(this->probes().size(), 1u);  // no replay
        EXPECT_EQ(this->refreshPosts() - refreshesBefore, 1u);
        EXPECT_EQ(this->session->tokens(this->app).has_value(), c.tokensKept);
        EXPECT_EQ(this->session->state(this->app), c.state);
        // Takes the scripted answer away again, so that it does not reach into the next case.
        this->server(this->app).clearScript(Endpoint::refresh);
    }
}

TYPED_TEST(AppClientsTest, RenewedSessionIsReplayedWithTheNewToken) {
    this->signedIn();
    const std::string first = this->session->tokens(this->app)->access;
    // Refuses the first token and accepts any other, so the probe can succeed just by being sent
    // again with a new one. The token is captured by value because the session's own changes
    // during the test.
    this->http().on("GET", "/api/v1/probe", [first](const RecordedRequest& request) {
        if (bearer(request) == "Bearer " + first) return Reply::json(401, {{"message", "Expired."}});
        return Reply::json(200, {{"ok", true}});
    });
    auto c = this->client();

    EXPECT_EQ(this->probeStatus(*c), 0);
    const std::string renewed = this->session->tokens(this->app)->access;
    EXPECT_NE(renewed, first);
    // One probe with the old token and one with the new, with a single refresh between them.
    ASSERT_EQ(this->probes().size(), 2u);
    EXPECT_EQ(bearer(this->probes()[1]), "Bearer " + renewed);
    EXPECT_EQ(this->refreshPosts(), 1u);
    EXPECT_EQ(this->session->state(this->app), AppAuthState::signedIn);
}

TYPED_TEST(AppClientsTest, ExpiringTokenIsRenewedBeforeTheRequestLeaves) {
    this->signedIn();
    // Set after the sign-in, so the token in hand keeps its 900 s and the renewed one gets 3600 s.
    this->server(this->app).setAccessTtl(3600s);
    const std::string first = this->session->tokens(this->app)->access;
    this->http().on("GET", "/api/v1/probe", Reply::json(200, {{"ok", true}}));
    // 900 s tokens: 50 s of life left.
    this->advanceClock(850s);
    auto c = this->client();

    EXPECT_EQ(this->probeStatus(*c), 0);
    EXPECT_EQ(this->refreshPosts(), 1u);
    const std::string renewed = this->session->tokens(this->app)->access;
    EXPECT_NE(renewed, first);
    // A single probe shows that the renewal came before the request and not as the answer to a
    // 401.
    ASSERT_EQ(this->probes().size(), 1u);
    EXPECT_EQ(bearer(this->probes()[0]), "Bearer " + renewed);
}

// The token again has 50 s left, but the refresh answers 500. Since the old token has not run out,
// the request goes out with it and succeeds; after a 401 the same failed refresh would fail the
// request.
TYPED_TEST(AppClientsTest, FailedProactiveRefreshStillSendsTheRequest) {
    this->signedIn();
    const std::string first = this->session->tokens(this->app)->access;
    this->http().on("GET", "/api/v1/probe", Reply::json(200, {{"ok", true}}));
    this->server(this->app).script(Endpoint::refresh, testkit::FakeAccountServer::status(500));
    this->advanceClock(850s);
    auto c = this->client();

    EXPECT_EQ(this->probeStatus(*c), 0);
    EXPECT_EQ(this->refreshPosts(), 1u);
    ASSERT_EQ(this->probes().size(), 1u);
    EXPECT_EQ(bearer(this->probes()[0]), "Bearer " + first);
}

TYPED_TEST(AppClientsTest, AuthPathsDoNotAskForAFreshToken) {
    this->signedIn();
    // With 50 s left an ordinary request would refresh first, as the tests above show, so a count
    // of zero here comes from the path alone.
    this->advanceClock(850s);
    // The extra "/x" shows that the ending of the path decides, not the whole of it.
    this->http().on("POST", "/api/v1/x/auth/logout", Reply::json(204, nullptr));
    auto c = this->client();
    try {
        testkit::runTask(c->http().post("/x/auth/logout"));
    } catch (const platform::http::HttpError&) {
        // Only whether a refresh went out matters here.
    }
    EXPECT_EQ(this->http().requests("POST", "/api/v1/x/auth/logout").size(), 1u);
    EXPECT_EQ(this->refreshPosts(), 0u);
}

TYPED_TEST(AppClientsTest, CallbacksMarkTheSession) {
    this->signedIn();
    auto c = this->client();
    if constexpr (TypeParam::app == HubApp::budget) {
        // The accessor returns the callback and the second pair of brackets runs it. Budget's
        // client has another name for it, hence the compile-time branch.
        c->onDeadSession()();
    } else {
        c->onSessionExpired()();
    }
    EXPECT_EQ(this->session->state(this->app), AppAuthState::needsSignIn);
    EXPECT_FALSE(this->session->tokens(this->app));
}

namespace {

class RadarClientTest : public AppClientsTest<RadarApp> {};

}  // namespace

// The 403 still reaches the caller with its status. On the way the session drops radar's tokens
// and records the missing access, while another app stays signed in.
TEST_F(RadarClientTest, NoAccessAnswerMarksTheSessionNoAccess) {
    signedIn();
    http().on("GET", "/api/v1/probe", Reply::json(403, {{"error", "no_access"}}));
    auto c = client();
    EXPECT_EQ(probeStatus(*c), 403);
    EXPECT_EQ(session->state(HubApp::radar), AppAuthState::noAccess);
    EXPECT_FALSE(session->tokens(HubApp::radar));
    EXPECT_EQ(session->state(HubApp::notes), AppAuthState::signedIn);
}

// Clearing a store otherwise leads to needsSignIn, as tested above; a state of noAccess set
// earlier must not be overwritten by it.
TEST_F(RadarClientTest, ClearInNoAccessKeepsNoAccess) {
    signedIn();
    session->markNoAccess();
    auto s = store();
    testkit::runTask(s.clear());
    EXPECT_FALSE(session->tokens(HubApp::radar));
    EXPECT_EQ(session->state(HubApp::radar), AppAuthState::noAccess);
}

namespace {
class BudgetStoreCurrencyTest : public SessionFixture {};
}  // namespace

// A currency changed inside the budget app outlives the pane: the next store (and a
// session reopened from the vault) reads it, while the tokens stay the session's.
TEST_F(BudgetStoreCurrencyTest, WrittenCurrencyIsKeptInTheVaultUser) {
    auto session = makeSession();
    signInAll(*session);
    // A new store is made for each call, so a value read later comes from the session and not from
    // something a store remembered.
    const auto before = testkit::runTask(hub::HubBudgetTokenStore(*session).read());
    ASSERT_TRUE(before);
    ASSERT_EQ(before->user.defaultCurrency, "EUR");

    budget::StoredSession written = *before;
    // The token is changed along with the currency, to show that one and the same write keeps the
    // currency and ignores the token.
    written.accessToken = "written-access";
    written.user.defaultCurrency = "JPY";
    testkit::runTask(hub::HubBudgetTokenStore(*session).write(written));

    const auto after = testkit::runTask(hub::HubBudgetTokenStore(*session).read());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->user.defaultCurrency, "JPY");
    EXPECT_EQ(after->accessToken, before->accessToken);
    // Also checked on the session's own user, since other readers get the currency from there.
    EXPECT_EQ(session->user()->currency, "JPY");

    // A user without a usable currency, or another user, changes nothing.
    written.user.defaultCurrency = "JP";
    testkit::runTask(hub::HubBudgetTokenStore(*session).write(written));
    written.user.defaultCurrency = "GBP";
    // GBP is usable, so in this write it is the other user's id that must keep the currency from
    // being taken.
    written.user.ulid = "01HZX8Q2V3K4M5N6P7R8S9T0ZZ";
    testkit::runTask(hub::HubBudgetTokenStore(*session).write(written));
    EXPECT_EQ(session->user()->currency, "JPY");

    // The first session is destroyed before the second opens, so the currency can come just from
    // the vault file.
    session.reset();
    auto reopened = makeSession();
    EXPECT_EQ(reopened->user()->currency, "JPY");
}
