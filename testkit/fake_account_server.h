#pragma once
// One app's account server for tests: POST "/api/v1/auth/login", "/auth/refresh" and
// "/auth/logout" over a FakeServer on 127.0.0.1. By default it checks credentials against
// its accounts, issues JWT access tokens whose payload carries "exp", rotates refresh
// tokens on refresh and forgets them on logout. Each endpoint can be scripted instead:
// a lasting answer, or answers used once each in order, then the default again.
// The tokens still valid can be saved and loaded (as SHA-256 digests, never the tokens),
// so a restarted server keeps its sessions. Thread-safe: handlers run on the server's threads.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testkit/fake_server.h"

namespace testkit {

// Holds everyone who arrives until `parties` have arrived, so a test can show that several
// requests were out at the same time without measuring how long anything took.
class Barrier {
public:
    explicit Barrier(int parties) : _parties(parties) {}

    // Answers whether everyone arrived; gives up after `bound`.
    bool arriveAndWait(std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        std::unique_lock lock(_mutex);
        if (++_arrived >= _parties) _all.notify_all();
        return _all.wait_for(lock, bound, [this] { return _arrived >= _parties; });
    }
    bool reached() const {
        std::lock_guard lock(_mutex);
        return _arrived >= _parties;
    }

private:
    const int _parties;
    mutable std::mutex _mutex;
    std::condition_variable _all;
    int _arrived = 0;
};

class FakeAccountServer {
public:
    struct Account {
        std::string ulid;
        std::string email;
        std::string username;
        std::string name;
        std::string password;
        std::optional<std::string> defaultCurrency;
        // Refused with 403 "no_access" at login and refresh.
        bool noAccess = false;
    };

    enum class Endpoint { login, refresh, logout };

    // `app` is "notes", "budget", "focus" or "radar"; focus logins carry "email"
    // where the others carry "login".
    // Port 0 takes a free port (see FakeServer).
    explicit FakeAccountServer(std::string app, int port = 0);
    // Serves the auth routes on another fake's server, so both share one origin; routes
    // added to `http` later win over these.
    FakeAccountServer(std::string app, FakeServer& http);
    ~FakeAccountServer();

    FakeAccountServer(const FakeAccountServer&) = delete;
    FakeAccountServer& operator=(const FakeAccountServer&) = delete;

    const std::string& app() const { return _app; }
    // "http://127.0.0.1:PORT": what the workspace configures as this server's origin.
    std::string origin() const { return _http.baseUrl(); }
    // origin() + "/api/v1".
    std::string apiBase() const { return origin() + "/api/v1"; }
    FakeServer& http() { return _http; }

    // Whether `token` is an access token this server issued, that has not expired and
    // whose account has access.
    bool acceptsAccessToken(const std::string& token) const;
    // The valid refresh and access tokens as digests, and the token counter.
    nlohmann::json saveState() const;
    void loadState(const nlohmann::json& state);

    void addAccount(Account account);

    // Lifetime of issued access tokens (their "exp" is now + ttl), 900 s unless set.
    void setAccessTtl(std::chrono::seconds ttl);
    // Whether access tokens are JWTs carrying "exp" (else opaque text), and what the
    // answers say under "expires_in" (absent when none). Defaults: JWT, ttl.
    void setJwtTokens(bool jwt);
    void setExpiresIn(std::optional<nlohmann::json> expiresIn);
    // Every default answer waits this long first.
    void setDelay(std::chrono::milliseconds delay);
    // Each login waits at `barrier` before it is answered.
    void setLoginBarrier(std::shared_ptr<Barrier> barrier);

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
    // Whether the token is one of them, without copying them all (long soaks issue thousands).
    bool issued(const std::string& token) const;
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
    const Account* _account(const std::string& ulid) const;
    void _route();

    const std::string _app;
    std::unique_ptr<FakeServer> _own;
    FakeServer& _http;

    mutable std::mutex _mutex;
    std::vector<Account> _accounts;
    std::chrono::seconds _ttl{900};
    bool _jwt = true;
    std::optional<nlohmann::json> _expiresIn;
    bool _expiresInSet = false;
    std::chrono::milliseconds _delay{0};
    std::shared_ptr<Barrier> _loginBarrier;
    Script _scripts[3];
    std::vector<std::chrono::steady_clock::time_point> _loginArrivals;
    // refresh token → account ulid
    std::vector<std::pair<std::string, std::string>> _live;
    // Loaded by loadState: refresh token digest → account ulid.
    std::vector<std::pair<std::string, std::string>> _restored;
    // access token digest → (account ulid, expiry in seconds since 1970)
    std::map<std::string, std::pair<std::string, long long>> _access;
    std::vector<std::string> _issued;
    std::uint64_t _counter = 0;
};

}  // namespace testkit
