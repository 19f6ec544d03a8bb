// Radar's container and sign-in state against the fake radar server: the overrides,
// every transition of AuthNotifier and the order its side effects run in.

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "radar/app/auth_notifier.h"
#include "radar/app/radar_container.h"
#include "radar_test_support.h"
#include "testkit/temp_dir.h"

using namespace radar;
using nlohmann::json;
using platform::prefs::Prefs;
using radar_test::apiFailureOf;
using radar_test::MemoryTokenStore;
using testkit::FakeRadarServer;
using testkit::runTask;

namespace {

// A push service that has a token to give and counts how often it is asked, so a test can tell
// "never asked" from "asked but not registered".
class TokenPush : public PushService {
public:
    int asked = 0;
    QCoro::Task<std::optional<std::string>> token() override {
        ++asked;
        co_return std::optional<std::string>("push-token-1");
    }
};

// Gives each test a fake server with one account, a preferences file and an in-memory token store.
// Containers built from standalone() or embedded() share all three, so a second container sees the
// session and keys that the first one left.
class AuthTest : public ::testing::Test {
protected:
    AuthTest() : prefs(dir.file("prefs.json")), tokens(std::make_shared<MemoryTokenStore>()) {
        server.setAccount("sam@example.com", "pw", {{"ulid", "01HUSER0000000000000000000"}, {"name", "Sam"}});
    }

    // Overrides with no embedConfig, which is what makes a container standalone. The preferences
    // are passed as a plain pointer to the fixture's member, so a container must not outlive the
    // test.
    RadarContainer::Overrides standalone() {
        RadarContainer::Overrides o;
        o.preferences = &prefs;
        o.tokenStore = tokens;
        o.baseUrl = server.baseUrl();
        return o;
    }

    // Embedded as the workspace does it, with callbacks that record what they saw.
    RadarContainer::Overrides embedded() {
        auto o = standalone();
        o.embedConfig = EmbedConfig{"radar.", [this] { ++needsSignIn; },
                                    [this] {
                                        // Counted here and compared with 1 later, which catches a
                                        // second report.
                                        ++noAccessCalls;
                                        // What had already gone when the workspace heard of it.
                                        clearsAtNoAccess = tokens->clears;
                                        cacheAtNoAccess = prefs.containsKey("radar.cache.feed.needs_action");
                                    }};
        return o;
    }

    // Puts a server-issued session straight into the store, so a test can begin signed in without
    // a login request and its side effects.
    void signIn() { tokens->session = radar_test::sessionFrom(server.issueSession()); }

    std::size_t count(const std::string& method, const std::string& path) {
        return server.http().requests(method, path).size();
    }

    FakeRadarServer server;
    // Declared before prefs, whose file lies in this folder: it is built first and destroyed last.
    testkit::TempDir dir;
    Prefs prefs;
    std::shared_ptr<MemoryTokenStore> tokens;
    int needsSignIn = 0;
    int noAccessCalls = 0;
    // Starts at -1 because 0 is the expected value; a callback that never ran would otherwise look
    // like a correct order.
    int clearsAtNoAccess = -1;
    bool cacheAtNoAccess = false;
};

// There is no default for the preferences, so asking for them in a bare container throws. The key
// prefix comes from the embed config and is empty without one.
TEST_F(AuthTest, PreferencesMustBeOverriddenAndThePrefixFollowsTheConfig) {
    RadarContainer bare;
    try {
        bare.sharedPreferences();
        ADD_FAILURE() << "no failure";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "sharedPreferencesProvider must be overridden");
    }
    EXPECT_FALSE(bare.isEmbedded());
    EXPECT_EQ(bare.prefsPrefix(), "");

    RadarContainer inside(embedded());
    EXPECT_TRUE(inside.isEmbedded());
    EXPECT_EQ(inside.prefsPrefix(), "radar.");
    EXPECT_EQ(inside.feedCache().prefix(), "radar.cache.");
    EXPECT_EQ(&inside.sharedPreferences(), &prefs);
    EXPECT_EQ(inside.tokenStore().get(), tokens.get());

    // The workspace keeps the cache in its data folder.
    Prefs folder(dir.file("cache.json"));
    auto o = embedded();
    // Only the cache moves to the other file, while the prefix stays. The key is built from
    // "radar.", "cache." and "digest.daily".
    o.cache = &folder;
    RadarContainer kept(std::move(o));
    runTask(kept.feedCache().writeDigest("daily", Json::object()));
    EXPECT_TRUE(folder.containsKey("radar.cache.digest.daily"));
    EXPECT_FALSE(prefs.containsKey("radar.cache.digest.daily"));
}

// The API client is made lazily and then kept, so an embedding host pays for it only when
// something needs the network.
TEST_F(AuthTest, TheApiClientOverrideRunsOnFirstUseOnly) {
    int made = 0;
    auto o = embedded();
    o.apiClient = [&](RadarContainer&) {
        ++made;
        return std::make_unique<ApiClient>(tokens, nullptr, server.baseUrl());
    };
    RadarContainer container(std::move(o));
    // Reaching the notifier and the cache must not create the client.
    container.auth();
    container.feedCache();
    EXPECT_EQ(made, 0);
    container.radarApi();
    container.authRepository();
    // The second user gets the client made for the first. Two clients would each run their own
    // token refresh.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(container.hasApiClient());
}

// Restore settles the unknown starting state: an empty store leads to signedOut with no user, a
// stored session to signedIn with its user.
TEST_F(AuthTest, RestoreFollowsTheStoredSession) {
    {
        RadarContainer container(standalone());
        QSignalSpy changed(&container.auth(), &AuthNotifier::stateChanged);
        runTask(container.auth().restore());
        EXPECT_EQ(container.auth().status(), AuthStatus::signedOut);
        EXPECT_FALSE(container.auth().state().user);
        // One signal for the whole restore, so listeners see no passing state in between.
        EXPECT_EQ(changed.count(), 1);
    }
    signIn();
    RadarContainer container(embedded());
    runTask(container.auth().restore());
    EXPECT_EQ(container.auth().status(), AuthStatus::signedIn);
    ASSERT_TRUE(container.auth().state().user);
    EXPECT_EQ(container.auth().state().user->ulid, "01HUSER0000000000000000000");
}

// A wrong password is thrown to the caller and leaves the state alone, while a no-access refusal
// is swallowed and becomes the state.
TEST_F(AuthTest, SignInOutcomes) {
    RadarContainer container(standalone());
    runTask(container.auth().restore());

    auto refused = apiFailureOf(container.auth().login("sam@example.com", "wrong"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusCode(), 401);
    EXPECT_EQ(container.auth().status(), AuthStatus::signedOut);

    runTask(container.auth().login("  sam@example.com ", "pw"));
    EXPECT_EQ(container.auth().status(), AuthStatus::signedIn);
    EXPECT_TRUE(tokens->session);

    server.setAccess(false);
    // The first container's session is still in the shared store, so this one starts from a
    // restored session before its login is refused.
    RadarContainer refusedAccess(standalone());
    runTask(refusedAccess.auth().restore());
    // 403 "no_access" is a state, not a failure.
    runTask(refusedAccess.auth().login("sam@example.com", "pw"));
    EXPECT_EQ(refusedAccess.auth().status(), AuthStatus::noAccess);
}

// Registration needs a standalone container and a push token. The first two blocks each lack one
// of them, and the last has both.
TEST_F(AuthTest, DevicesAreRegisteredOnlyStandaloneWithAPushToken) {
    auto push = std::make_shared<TokenPush>();
    {
        auto o = embedded();
        o.pushService = push;
        RadarContainer container(std::move(o));
        runTask(container.auth().login("sam@example.com", "pw"));
        runTask(container.auth().registerDevice());
        // Stays 0 even after the direct call, so the embedded check comes before the token is
        // requested.
        EXPECT_EQ(push->asked, 0);
    }
    {
        RadarContainer container(standalone());  // the built-in push service has no token
        runTask(container.auth().login("sam@example.com", "pw"));
        runTask(container.auth().registerDevice());
    }
    EXPECT_EQ(count("POST", "/api/v1/devices"), 0u);

    auto o = standalone();
    o.pushService = push;
    RadarContainer container(std::move(o));
    runTask(container.auth().login("sam@example.com", "pw"));
    // Waits for the remembered token and does not assume that login waits for the registration.
    // Once the key is there, the POST has been sent and can be counted.
    ASSERT_TRUE(testkit::waitUntil([&] { return prefs.getString("push.registered_token").has_value(); }));
    EXPECT_EQ(count("POST", "/api/v1/devices"), 1u);
    EXPECT_EQ(server.devices().count("push-token-1"), 1u);

    // Sign-out unregisters the remembered device and forgets it.
    runTask(container.auth().logout());
    // The path holds the token, which sign-out reads from the preferences, so the key can only be
    // removed after it has been read.
    EXPECT_EQ(count("DELETE", "/api/v1/devices/push-token-1"), 1u);
    EXPECT_FALSE(prefs.containsKey("push.registered_token"));
    EXPECT_EQ(container.auth().status(), AuthStatus::signedOut);
}

// The remembered token decides whether there is a device to unregister. Signing out clears the
// session and the cache in either case.
TEST_F(AuthTest, LogoutWithoutARememberedTokenSendsNoDeleteAndClearsEverything) {
    signIn();
    prefs.setString("radar.cache.feed.needs_action", "{}");
    // Has the app's prefix but not the cache's, so it must survive: the clearing goes by
    // "radar.cache." and not by "radar.".
    prefs.setString("radar.other", "kept");
    RadarContainer container(embedded());
    runTask(container.auth().restore());
    runTask(container.auth().logout());
    for (const auto& request : server.http().requests()) EXPECT_NE(request.method, "DELETE") << request.path;
    EXPECT_FALSE(tokens->session);
    EXPECT_FALSE(prefs.containsKey("radar.cache.feed.needs_action"));
    EXPECT_TRUE(prefs.containsKey("radar.other"));
    EXPECT_EQ(container.auth().status(), AuthStatus::signedOut);
}

// The state and the callback are separate. The state moves only from signedIn to signedOut, but
// the embedding host is told on each call, so needsSignIn goes 1, 2, 3 across the three starting
// states.
TEST_F(AuthTest, SessionExpiredSignsOutAndAlwaysTellsTheWorkspace) {
    RadarContainer container(embedded());
    container.auth().sessionExpired();  // unknown stays unknown
    EXPECT_EQ(container.auth().status(), AuthStatus::unknown);
    EXPECT_EQ(needsSignIn, 1);

    runTask(container.auth().restore());
    ASSERT_EQ(container.auth().status(), AuthStatus::signedOut);
    container.auth().sessionExpired();
    EXPECT_EQ(container.auth().status(), AuthStatus::signedOut);
    EXPECT_EQ(needsSignIn, 2);

    signIn();
    runTask(container.auth().restore());
    // Made after the restore, so it counts only the change caused by the expiry.
    QSignalSpy changed(&container.auth(), &AuthNotifier::stateChanged);
    container.auth().sessionExpired();
    EXPECT_EQ(container.auth().status(), AuthStatus::signedOut);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(needsSignIn, 3);

    // Standalone there is nobody to tell.
    RadarContainer alone(standalone());
    runTask(alone.auth().restore());
    alone.auth().sessionExpired();
    EXPECT_EQ(alone.auth().status(), AuthStatus::signedOut);
    // Still 3: standalone() sets no callbacks, and the signed-out state is the only effect.
    EXPECT_EQ(needsSignIn, 3);
}

// The host hears of the refusal while the session and cache are still there, and they are cleared
// after that. A second call finds the state already at noAccess and does nothing.
TEST_F(AuthTest, NoAccessTellsTheWorkspaceBeforeClearingAndOnlyOnce) {
    signIn();
    prefs.setString("radar.cache.feed.needs_action", "{}");
    RadarContainer container(embedded());
    runTask(container.auth().restore());
    runTask(container.auth().noAccess());
    EXPECT_EQ(container.auth().status(), AuthStatus::noAccess);
    EXPECT_EQ(noAccessCalls, 1);
    // Recorded inside the callback, so 0 here together with the 1 below proves the order and not
    // just the final result.
    EXPECT_EQ(clearsAtNoAccess, 0);
    EXPECT_TRUE(cacheAtNoAccess);
    EXPECT_EQ(tokens->clears, 1);
    EXPECT_FALSE(prefs.containsKey("radar.cache.feed.needs_action"));

    // Put back so that a repeated clearing would show: the key must outlive the second call.
    prefs.setString("radar.cache.feed.needs_action", "{}");
    runTask(container.auth().noAccess());
    EXPECT_EQ(noAccessCalls, 1);
    EXPECT_EQ(tokens->clears, 1);
    EXPECT_TRUE(prefs.containsKey("radar.cache.feed.needs_action"));

    // Leaves the refused state without a request, so the sign-in screen can be shown again.
    EXPECT_EQ(container.auth().backToSignIn().status, AuthStatus::signedOut);
}

// Covers the wiring from the client's callback to the notifier: nobody calls noAccess() here.
TEST_F(AuthTest, ANoAccessAnswerToAnyRequestReachesTheStateThroughTheClient) {
    signIn();
    RadarContainer container(standalone());
    runTask(container.auth().restore());
    server.setAccess(false);
    auto failure = apiFailureOf(container.radarApi().feed(FeedList::needsAction));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isNoAccess());
    // The failing request does not wait for the notifier's own clean-up, so the state is polled
    // for and not read at once.
    ASSERT_TRUE(testkit::waitUntil([&] { return container.auth().status() == AuthStatus::noAccess; }));
}

}  // namespace
