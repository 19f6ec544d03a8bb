/*
 * Tests how the workspace's sign-in is passed on to the focus service on the same PC.
 * shareSignInWithService first reads the service's account, and planServiceSignIn decides from it
 * whether anything has to change. If so, a separate login is made at the account server for the
 * service's own device, and the resulting grant is sent with account.set_session. When that
 * hand-over fails, the new grant must be logged out again. The tests watch both sides, the logins,
 * logouts and live refresh tokens at the account server and the raw requests at the service, while
 * the workspace's own tokens must stay as they were.
 */
#include <atomic>

#include "focus_fixture.h"
#include "hub/focus/service_sign_in.h"

using namespace focus_test;
using focus::ServiceAccount;
using focus::ServicePlan;
using focus::ShareResult;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Trusts the server of the first `trusted` round trips only, as if another process had
// taken the socket over after them.
class TakenOverTransport final : public platform::pipe::PipeTransport {
public:
    TakenOverTransport(platform::pipe::UnixSocketOptions options, int trusted)
        : _trusted(options), _stranger([&] {
              options.trustedPeers = {4242};
              return options;
          }()),
          _left(trusted) {}

    std::string roundTrip(const std::string& pipeName, const std::string& request,
                          std::chrono::milliseconds deadline) override {
        // The count drops with each call: starting at 1, the first round trip sees 1 and is
        // trusted, the second sees 0 and goes to the stranger, as do all later ones.
        if (_left-- > 0) return _trusted.roundTrip(pipeName, request, deadline);
        return _stranger.roundTrip(pipeName, request, deadline);
    }

private:
    platform::pipe::UnixSocketTransport _trusted;
    platform::pipe::UnixSocketTransport _stranger;
    std::atomic<int> _left;
};

class SignInSharingTest : public FocusFixture {
protected:
    // The workspace signs in before any test body runs. extraLogins relies on this, since it drops
    // the first recorded login and needs one to be there.
    void SetUp() override {
        FocusFixture::SetUp();
        signedIn();
        startService();
    }

    void serviceAccountIs(json account) { service->on("account.status", ServiceReply::ok(std::move(account))); }

    ShareResult share(bool force = false, std::string login = "ana.lima@example.com",
                      std::string password = kPassword, std::shared_ptr<focus::FocusTransport> through = nullptr) {
        // Goes through the fixture's own pipe unless a test passes another transport. The backend
        // is built anew for each call, so nothing carries over from an earlier share.
        auto backend = std::make_shared<focus::ServiceFocusBackend>(through ? through : pipe());
        return testkit::runTask(
            focus::shareSignInWithService(login, password, backend, kServiceDeviceUlid, session.get(), force));
    }

    // Focus logins after the workspace's own sign-in.
    std::vector<testkit::RecordedRequest> extraLogins() {
        auto logins = server(HubApp::focus).requests(Endpoint::login);
        logins.erase(logins.begin());
        return logins;
    }
    std::vector<ordered_json> sessionsSent() {
        std::vector<ordered_json> sent;
        // Parsed as ordered_json so that a test can also check the order of the keys the service
        // received.
        for (const auto& raw : service->rawRequests()) {
            const auto request = ordered_json::parse(raw);
            if (request["method"] == "account.set_session") sent.push_back(request["params"]);
        }
        return sent;
    }
    // Only the workspace's own focus refresh token is still valid at the server.
    void expectOnlyOwnGrantLive() {
        // The whole set is compared, so a grant left behind fails the check just as a revoked
        // workspace token would. The workspace must still be signed in, because its tokens are
        // dereferenced here.
        EXPECT_EQ(server(HubApp::focus).liveRefreshTokens(),
                  std::set<std::string>{session->tokens(HubApp::focus)->refresh});
    }
};

}  // namespace

namespace focus {
// GoogleTest finds this printer by looking in the namespace of the type, which is why it sits in
// focus and not with the helpers above. Failed comparisons then show both fields as text.
void PrintTo(const ShareResult& result, std::ostream* out) {
    *out << "{email: " << result.email.value_or("(none)") << ", message: " << result.message.value_or("(none)") << "}";
}
}  // namespace focus

TEST(ServicePlanTest, FollowsTheServicesSignIn) {
    const auto signedInAs = [](std::optional<std::string> email) {
        ServiceAccount account;
        account.signedIn = true;
        account.email = std::move(email);
        return std::optional<ServiceAccount>(account);
    };
    // The comparison ignores letter case and surrounding blanks. A service that is signed in but
    // names no e-mail counts as another account, so it is never assumed to be the user's own.
    const struct {
        const char* name;
        std::optional<ServiceAccount> account;
        ServicePlan plan;
    } cases[] = {
        {"no service", std::nullopt, ServicePlan::absent},
        {"not signed in", ServiceAccount{}, ServicePlan::signIn},
        {"same e-mail in other letters and blanks", signedInAs("  ANA.Lima@Example.com \t"), ServicePlan::same},
        {"another e-mail", signedInAs("bob@example.com"), ServicePlan::otherAccount},
        {"signed in without an e-mail", signedInAs(std::nullopt), ServicePlan::otherAccount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(focus::planServiceSignIn(c.account, "ana.lima@example.com"), c.plan);
    }
}

TEST_F(SignInSharingTest, AServiceNotSignedInGetsAGrantForItsOwnDevice) {
    serviceAccountIs({{"signed_in", false}});
    service->on("account.set_session", ServiceReply::okWithoutData());

    // The user name is what was typed, but the result reports the e-mail of the account that the
    // login returned.
    EXPECT_EQ(share(false, "ana"), (ShareResult{"ana.lima@example.com", std::nullopt}));

    // The login as typed at sign-in (here the user name), on the service's device id.
    const auto logins = extraLogins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].json()["email"], "ana");
    EXPECT_EQ(logins[0].json()["device_ulid"], kServiceDeviceUlid);

    const auto sent = sessionsSent();
    ASSERT_EQ(sent.size(), 1u);
    std::vector<std::string> keys;
    // Iterating keeps the order of the message, so this fixes both the set of fields and their
    // sequence, with nothing extra sent along.
    for (const auto& [key, value] : sent[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"user_ulid", "email", "device_ulid", "access_token", "refresh_token",
                                              "expires_in"}));
    EXPECT_EQ(sent[0]["user_ulid"], ana.ulid);
    EXPECT_EQ(sent[0]["email"], "ana.lima@example.com");
    EXPECT_EQ(sent[0]["device_ulid"], kServiceDeviceUlid);
    EXPECT_EQ(sent[0]["expires_in"], 900);
    // A grant of its own, handed over and left valid; the workspace's tokens are untouched.
    const auto handed = sent[0]["refresh_token"].get<std::string>();
    EXPECT_NE(handed, session->tokens(HubApp::focus)->refresh);
    // A successful share must not log the grant out, since from then on the service depends on
    // this refresh token.
    EXPECT_TRUE(server(HubApp::focus).liveRefreshTokens().count(handed));
    EXPECT_NE(sent[0]["access_token"], session->tokens(HubApp::focus)->access);
}

TEST_F(SignInSharingTest, TheMapTakesTheGrantsOwnEmailDeviceAndLifetime) {
    serviceAccountIs({{"signed_in", false}});
    service->on("account.set_session", ServiceReply::okWithoutData());

    // The grant's own device id and e-mail win; a missing lifetime goes as null.
    auto grant = json::parse(server(HubApp::focus).grantFor(ana).body);
    // The changed values differ from what the caller passed in, so the test can tell whether the
    // grant or the arguments were used.
    grant["device_ulid"] = "01J0000000GRANTDEV00000000";
    grant["user"]["email"] = "ana@work.example.com";
    grant.erase("expires_in");
    // Scripted for one login only. The fixture has already signed the workspace in, so the next
    // login is the one made for the service.
    server(HubApp::focus).scriptOnce(Endpoint::login, testkit::Reply::json(200, grant));

    EXPECT_EQ(share(), (ShareResult{"ana@work.example.com", std::nullopt}));
    const auto sent = sessionsSent().at(0);
    EXPECT_EQ(sent["email"], "ana@work.example.com");
    EXPECT_EQ(sent["device_ulid"], "01J0000000GRANTDEV00000000");
    EXPECT_EQ(sent["expires_in"], nullptr);
    EXPECT_EQ(sent["access_token"], grant["access_token"]);
    EXPECT_EQ(sent["refresh_token"], grant["refresh_token"]);
}

// Both ways of doing nothing are covered, a service that needs no change and a service that is not
// there. The result still reports the service's e-mail exactly as the service wrote it, blanks and
// capitals included. Force makes no difference without a service: no login is attempted.
TEST_F(SignInSharingTest, NothingIsSentWhenNothingHasToChange) {
    const struct {
        const char* name;
        std::optional<json> account;  // none: no service at all
        bool force;
        ShareResult expected;
    } cases[] = {
        {"same account", json{{"signed_in", true}, {"email", " ANA.LIMA@example.com "}}, false,
         {" ANA.LIMA@example.com ", std::nullopt}},
        {"another account, not forced", json{{"signed_in", true}, {"email", "bob@example.com"}}, false,
         {"bob@example.com", std::nullopt}},
        {"no service", std::nullopt, true, {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.account) {
            // Each case gets a newly started service, so its request log holds this case's calls
            // alone and can be compared with a single account.status.
            startService();
            serviceAccountIs(*c.account);
        } else {
            stopService();
        }
        EXPECT_EQ(share(c.force), c.expected);
        EXPECT_TRUE(extraLogins().empty());
        // After stopService there is no service object to ask, so the check on its requests
        // applies just to the first two cases.
        if (service) {
            EXPECT_EQ(serviceMethods(), std::vector<std::string>{"account.status"});
        }
    }
}

// The same account state without force sends nothing; with force the service is switched and the
// result names the new account. The account is still read first.
TEST_F(SignInSharingTest, ForceSwitchesAServiceSignedInWithAnotherAccount) {
    serviceAccountIs({{"signed_in", true}, {"email", "bob@example.com"}});
    service->on("account.set_session", ServiceReply::okWithoutData());
    EXPECT_EQ(share(true), (ShareResult{"ana.lima@example.com", std::nullopt}));
    EXPECT_EQ(serviceMethods(), (std::vector<std::string>{"account.status", "account.set_session"}));
}

TEST_F(SignInSharingTest, EveryFailureAfterTheGrantLogsItOut) {
    // A second user at the same account server. A grant made for him stands for a login that
    // returns someone other than the signed-in workspace user.
    const testkit::FakeAccountServer::Account bob{"01JMM8D7D0X6U3V6S6Y8J7O7FR", "bob@example.com", "bob", "Bob", kPassword,
                                                  std::nullopt};
    // The first case has to be caught before anything is sent, so the service never sees a
    // session. In the other three the request does arrive and the failure comes from the reply,
    // and they all share one message whatever the service said.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* message;
        bool sessionArrives;  // the service got the request (and refused or dropped it)
    } cases[] = {
        {"the grant names another user",
         [&] { server(HubApp::focus).scriptOnce(Endpoint::login, server(HubApp::focus).grantFor(bob)); },
         "That is a different account.", false},
        {"the service refuses the session",
         [&] { service->on("account.set_session", ServiceReply::refuse("BAD_SESSION", "No.")); },
         "Couldn't reach Zavrik Focus on this PC.", true},
        {"the service hangs up", [&] { service->on("account.set_session", ServiceReply::closeEarly()); },
         "Couldn't reach Zavrik Focus on this PC.", true},
        {"the service answers nonsense", [&] { service->on("account.set_session", ServiceReply::rawBytes("<html>\n")); },
         "Couldn't reach Zavrik Focus on this PC.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startService();
        serviceAccountIs({{"signed_in", false}});
        // The account server lives through the whole loop while the service is restarted, so
        // logouts add up over the cases and are compared as a difference.
        const auto logouts = server(HubApp::focus).requests(Endpoint::logout).size();
        // Runs after startService, because the replies must be registered on the service that this
        // case will talk to.
        c.arrange();
        EXPECT_EQ(share(), (ShareResult{std::nullopt, c.message}));
        EXPECT_EQ(server(HubApp::focus).requests(Endpoint::logout).size(), logouts + 1);
        EXPECT_EQ(sessionsSent().size(), c.sessionArrives ? 1u : 0u);
        // Counting the logout is not enough: this shows that it hit the new grant and not the
        // workspace's own.
        expectOnlyOwnGrantLive();
    }
    // The workspace session itself was never touched.
    EXPECT_EQ(session->state(HubApp::focus), AppAuthState::signedIn);
}

TEST_F(SignInSharingTest, FailuresBeforeAnyGrant) {
    serviceAccountIs({{"signed_in", true}, {"email", "bob@example.com"}});
    service->on("account.set_session", ServiceReply::okWithoutData());

    // The login fails, so no grant exists and nothing needs undoing. The result keeps bob's e-mail
    // beside the message, because the service is still signed in with that account.
    EXPECT_EQ(share(true, "ana.lima@example.com", kWrongPassword),
              (ShareResult{"bob@example.com", "Couldn't sign Zavrik Focus in. Try again."}));
    EXPECT_TRUE(sessionsSent().empty());

    // A refusal while reading the service's account is the caller's to show.
    service->on("account.status", ServiceReply::refuse("INTERNAL", "Database locked."));
    auto backend = std::make_shared<focus::ServiceFocusBackend>(pipe());
    // Called directly instead of through share(), since here an exception is expected and not a
    // result. It has to carry the service's own message.
    EXPECT_EQ(failureOf<focus::FocusServiceError>(focus::shareSignInWithService(
                  "ana.lima@example.com", kPassword, backend, kServiceDeviceUlid, session.get(), true)),
              "Database locked.");

    testkit::runTask(session->signOut());
    // Without a workspace session the result is a message and no e-mail, although the refusing
    // account.status reply above was not replaced.
    EXPECT_EQ(share(true), (ShareResult{std::nullopt, "Not signed in."}));
    // The one login counted is the attempt with the wrong password. Neither the refused read nor
    // the signed-out call got as far as the account server's login.
    EXPECT_EQ(extraLogins().size(), 1u);
}

TEST_F(SignInSharingTest, AnUnverifiedPeerNeverReceivesAToken) {
    serviceAccountIs({{"signed_in", false}});
    service->on("account.set_session", ServiceReply::okWithoutData());

    // A stranger serves the socket from the start: it counts as no service.
    auto options = pipeOptions();
    // The transport now accepts only peer 4242, so the running fake service fails the check. It
    // must not even be asked for its account, which is why its request log stays empty.
    options.trustedPeers = {4242};
    EXPECT_EQ(share(false, "ana.lima@example.com", kPassword, pipe(options)), (ShareResult{std::nullopt, std::nullopt}));
    EXPECT_TRUE(extraLogins().empty());
    EXPECT_TRUE(service->rawRequests().empty());

    // The peer changes after the account was read: the session is never written to it, and
    // the grant made for it is logged out again.
    auto takenOver = std::make_shared<focus::FocusPipe>(
        R"(\\.\pipe\focus)", 10s, std::make_shared<TakenOverTransport>(pipeOptions(), 1));
    // The single trusted round trip is used up by account.status, so account.set_session is the
    // first call to meet the stranger. The login lies between the two, which is why a grant exists
    // that has to be withdrawn.
    EXPECT_EQ(share(false, "ana.lima@example.com", kPassword, takenOver),
              (ShareResult{std::nullopt, "Couldn't reach Zavrik Focus on this PC."}));
    EXPECT_EQ(extraLogins().size(), 1u);
    EXPECT_EQ(serviceMethods(), std::vector<std::string>{"account.status"});
    // Searches the raw text, so a token field under either name, access_token or refresh_token,
    // would be found wherever it sat in a request.
    for (const auto& raw : service->rawRequests()) EXPECT_EQ(raw.find("token"), std::string::npos) << raw;
    expectOnlyOwnGrantLive();
}
