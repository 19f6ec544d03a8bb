#pragma once
// The workspace session: one account signed in to the notes, budget, focus and radar
// servers at once, with one token set and one sign-in state per app. The only writer of
// the vault. Runs on the UI thread; tells its listeners through `changed`.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <QtCore/QObject>
#include <qcoro/qcorotask.h>

#include "hub/src/auth/hub_app.h"
#include "hub/src/auth/hub_user.h"
#include "hub/src/auth/sign_in_result.h"
#include "hub/src/auth/token_set.h"
#include "hub/src/config/hub_config.h"
#include "hub/src/platform/device_info.h"
#include "hub/src/storage/dpapi_file_vault.h"
#include "platform/http/cancel_token.h"
#include "platform/async/shared.h"
#include "platform/http/http_client.h"

namespace hub {

// Time-outs and clock of the session; the defaults are the product's. Tests shorten them.
struct SessionOptions {
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(20);
    // The whole of one request, however slowly its answer drips in.
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    // Sending and receiving of a logout; the connect time-out stays.
    std::chrono::milliseconds revokeTimeout = std::chrono::seconds(5);
    // Wall clock for token expiry and the refresh window; the system clock when empty.
    std::function<std::chrono::system_clock::time_point()> clock;
};

class SessionManager : public QObject {
    Q_OBJECT

public:
    // Reads the vault: apps with a valid token set start signed in, the others need
    // sign-in when the vault holds a user and are signed out otherwise.
    SessionManager(HubConfig config, DeviceInfo device, std::unique_ptr<DpapiFileVault> vault,
                   SessionOptions options = {}, QObject* parent = nullptr);
    ~SessionManager() override;

    const HubConfig& config() const { return _config; }
    const DeviceInfo& device() const { return _device; }

    // Asked with the account the servers named, before anything is stored; false keeps
    // everything as it was.
    using AcceptUser = std::function<QCoro::Task<bool>(HubUser user)>;

    // Sign-in of all four apps at once; failures come back as SignInFailed. Declined by
    // `accept`, the grants are logged out and the answer is SignInFailed(declined).
    QCoro::Task<SignInResult> signIn(std::string identifier, std::string password, AcceptUser accept = {});

    AppAuthState state(HubApp app) const;
    std::map<HubApp, AppAuthState> states() const;
    // The vault holds a user.
    bool isSignedIn() const;
    std::optional<HubUser> user() const;
    // The app's stored token set, if any.
    std::optional<TokenSet> tokens(HubApp app) const;
    // False only for a gated app that is not signed in.
    bool visible(HubApp app) const;

    // A focus login for another device id (the local focus service's own). Not stored;
    // none for every outcome but a grant.
    QCoro::Task<std::optional<LoginGrant>> extraGrant(std::string email, std::string password,
                                                      std::string deviceUlid);
    // Logs such a grant out at the focus server; never fails.
    QCoro::Task<> revokeGrant(std::string refreshToken);

    // An access token with more than 60 seconds left, refreshed first when needed.
    // Throws SignInRequired or HubUnavailable.
    QCoro::Task<std::string> accessToken(HubApp app);
    // Renews the app's tokens; concurrent callers share one request. `failedAccess` is
    // the token a server just rejected: when the stored one is already newer it is
    // answered without a request. Throws SignInRequired or HubUnavailable.
    QCoro::Task<TokenSet> refresh(HubApp app, std::optional<std::string> failedAccess = std::nullopt);
    // Signs one app in again for the stored user.
    QCoro::Task<SignInResult> reconnect(HubApp app, std::string password);

    // An embedded app's sign-in ended: its tokens go; with a user signed in and the app
    // not in no access, it needs sign-in.
    void markNeedsSignIn(HubApp app);
    // The account may not use Radar.
    void markNoAccess();

    // Keeps a currency the user changed inside an app in the vault user, so the next
    // restore reads it. Nothing happens without a signed-in user.
    void setUserCurrency(std::optional<std::string> currency);

    // Revokes every refresh token at its server, clears the vault, signs every app out.
    // Unreachable servers are given up on after the time-outs.
    QCoro::Task<> signOut();

    // Cancels requests in flight and stops notifying.
    void dispose();

signals:
    void changed();

private:
    struct Ok {
        LoginGrant grant;
    };
    struct NoAccess {};
    struct Invalid {};
    struct Unreachable {
        std::string message;
    };
    using Outcome = std::variant<Ok, NoAccess, Invalid, Unreachable>;

    // One refresh request and everyone waiting for its answer.
    struct InFlight {
        std::uint64_t id = 0;
        platform::async::Shared<TokenSet> result;
    };

    QCoro::Task<platform::http::Response> _post(HubApp app, std::string path, platform::http::Json body,
                                                std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<Outcome> _loginOne(HubApp app, std::string identifier, std::string password,
                                   std::optional<std::string> deviceUlid = std::nullopt);
    QCoro::Task<> _revoke(HubApp app, std::string refreshToken);
    QCoro::Task<> _revokeAll(std::map<HubApp, LoginGrant> grants);
    TokenSet _tokenSet(std::string access, std::string refresh, std::optional<std::int64_t> expiresIn) const;

    void _saveTokens(HubApp app, const std::optional<TokenSet>& tokens);
    void _setState(HubApp app, AppAuthState state);
    void _forgetRefreshes();
    QCoro::Task<TokenSet> _startRefresh(HubApp app, std::optional<std::string> failedAccess);
    QCoro::Task<TokenSet> _runRefresh(HubApp app, TokenSet tokens, int generation, std::uint64_t id);
    QCoro::Task<TokenSet> _doRefresh(HubApp app, TokenSet tokens, int generation);
    QCoro::Task<> _retryOptional(HubUser user, std::string password);

    std::chrono::system_clock::time_point _now() const;
    std::int64_t _nowSeconds() const;
    const std::string& _apiBase(HubApp app) const;
    void _notify();

    HubConfig _config;
    DeviceInfo _device;
    std::unique_ptr<DpapiFileVault> _vault;
    SessionOptions _options;
    platform::http::HttpClient _http;
    platform::http::CancelToken _cancel;
    std::array<AppAuthState, 4> _states{};
    std::array<std::optional<InFlight>, 4> _refreshing;
    std::array<std::optional<std::chrono::system_clock::time_point>, 4> _refreshedAt;
    int _generation = 0;
    std::uint64_t _refreshIds = 0;
    bool _disposed = false;
};

}  // namespace hub
