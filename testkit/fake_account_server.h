#pragma once
// One app's account server for tests: POST "/api/v1/auth/login", "/auth/refresh" and
// "/auth/logout" over a FakeServer on 127.0.0.1. By default it checks credentials against
// its accounts, issues JWT access tokens whose payload carries "exp", rotates refresh
// tokens on refresh and forgets them on logout. Each endpoint can be scripted instead:
// a lasting answer, or answers used once each in order, then the default again.
// Thread-safe: handlers run on the server's threads.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit/fake_server.h"

namespace testkit {

class FakeAccountServer {
public:
    struct Account {
        std::string ulid;
        std::string email;
        std::string username;
        std::string name;
        std::string password;
        std::optional<std::string> defaultCurrency;
    };

    enum class Endpoint { login, refresh, logout };

    // `app` is "notes", "budget", "focus" or "radar"; focus logins carry "email"
    // where the others carry "login".
    explicit FakeAccountServer(std::string app);

    FakeAccountServer(const FakeAccountServer&) = delete;
    FakeAccountServer& operator=(const FakeAccountServer&) = delete;

    const std::string& app() const { return _app; }
    // "http://127.0.0.1:PORT": what the workspace configures as this server's origin.
    std::string origin() const { return _http.baseUrl(); }
    // origin() + "/api/v1".
    std::string apiBase() const { return origin() + "/api/v1"; }
    FakeServer& http() { return _http; }

    void addAccount(Account account);

    // Lifetime of issued access tokens (their "exp" is now + ttl), 900 s unless set.
    void setAccessTtl(std::chrono::seconds ttl);
    // Whether access tokens are JWTs carrying "exp" (else opaque text), and what the
    // answers say under "expires_in" (absent when none). Defaults: JWT, ttl.
    void setJwtTokens(bool jwt);
    void setExpiresIn(std::optional<nlohmann::json> expiresIn);
    // Every default answer waits this long first.
    void setDelay(std::chrono::milliseconds delay);

    // A lasting scripted answer for the endpoint (until clearScript).
    void script(Endpoint endpoint, Reply reply);
    // Answers used once each, before any lasting one or the default.
    void scriptOnce(Endpoint endpoint, Reply reply);
    void clearScript(Endpoint endpoint);

    // Ready-made answers.
    static Reply noAccess();                     // 403 {"error": "no_access"}
    static Reply status(int code);               // that status with a JSON message
    static Reply unexpectedAnswer();             // 200 without tokens
    // A login answer as the default path would give it, for another account.
    Reply grantFor(const Account& account);

    // "http://127.0.0.1:PORT" where nothing listens: connections are refused.
    static std::string unreachableOrigin();

    // An unsigned JWT with this payload.
    static std::string jwt(const nlohmann::json& payload);

    // What arrived, in order.
    std::vector<RecordedRequest> requests(Endpoint endpoint) const;
    // When each login arrived (steady clock).
    std::vector<std::chrono::steady_clock::time_point> loginArrivals() const;
    // Refresh tokens that are still valid (issued and neither rotated nor logged out).
    std::set<std::string> liveRefreshTokens() const;
    // Every access and refresh token issued so far.
    std::vector<std::string> issuedTokens() const;
    // The account ulid an access token was issued to, while it has not expired or been
    // revoked; none otherwise. Servers built on this one check bearer tokens with it.
    std::optional<std::string> ownerOfAccessToken(const std::string& token) const;
    // Every access token issued so far stops working (refresh tokens stay valid).
    void revokeAccessTokens();

private:
    struct Script {
        std::deque<Reply> once;
        std::optional<Reply> lasting;
    };

    std::optional<Reply> _scripted(Endpoint endpoint);
    Reply _login(const RecordedRequest& request);
    Reply _refresh(const RecordedRequest& request);
    Reply _logout(const RecordedRequest& request);
    // Caller holds the mutex.
    nlohmann::json _issue(const Account& account);
    Reply _delayed(Reply reply) const;

    const std::string _app;
    FakeServer _http;

    mutable std::mutex _mutex;
    std::vector<Account> _accounts;
    std::chrono::seconds _ttl{900};
    bool _jwt = true;
    std::optional<nlohmann::json> _expiresIn;
    bool _expiresInSet = false;
    std::chrono::milliseconds _delay{0};
    Script _scripts[3];
    std::vector<std::chrono::steady_clock::time_point> _loginArrivals;
    // refresh token → account ulid
    std::vector<std::pair<std::string, std::string>> _live;
    std::vector<std::string> _issued;
    struct Access {
        std::string owner;
        std::chrono::system_clock::time_point expires;
    };
    std::vector<std::pair<std::string, Access>> _access;
    std::uint64_t _counter = 0;
};

}  // namespace testkit
