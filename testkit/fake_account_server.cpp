/*
 * Plays the login, refresh and logout endpoints of one app in memory, over a FakeServer that it
 * owns or shares. The handlers work under one mutex, let a scripted answer win, and otherwise
 * check the JSON body and change the token tables. Login and refresh both get their tokens from
 * _issue, which puts the refresh token in _live and the access token's digest in _access. A
 * refresh uses up the token it was given; a logout drops refresh tokens and leaves access tokens
 * alone. Saved state holds digests, so sessions loaded from it sit in _restored and are matched by
 * hash.
 */
#include "testkit/fake_account_server.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>

#ifdef __linux__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace testkit {

namespace {

// Three bytes become four characters of 6 bits each; one byte left over gives two characters and
// two give three, without "=" padding, as a JWT needs. "M" (0x4D) splits into 19 and 16, so it
// becomes "TQ".
std::string base64Url(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte from 0x80 up would widen to a negative
        // number and spill ones over the other bytes.
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

std::string randomHex() {
    // One generator per thread, so drawing needs no lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) out += kHex[random() & 15];
    return out;
}

std::optional<nlohmann::json> jsonBody(const RecordedRequest& request) {
    // With `false` a parse error gives a discarded value instead of an exception. Arrays and bare
    // values are turned away as well, so callers can look up keys.
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

std::optional<std::string> textField(const nlohmann::json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string digest(const std::string& token) {
    return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256).toHex().toStdString();
}

long long nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Reply rejected(std::string message, const char* field) {
    return Reply::json(422, {{"message", message}, {"errors", {{field, {message}}}}});
}

}  // namespace

// `_http` refers into `_own`, which works because the class declares `_own` first and members are
// initialised in that order.
FakeAccountServer::FakeAccountServer(std::string app, int port)
    : _app(std::move(app)), _own(std::make_unique<FakeServer>(port)), _http(*_own) {
    _route();
}

// Stops an owned server before the members go: the mutex and the tables are destroyed ahead of
// `_own`, and the handlers use them. A shared server is left running.
FakeAccountServer::~FakeAccountServer() {
    if (_own) _own->stop();
}

// The routes capture `this` and stay on `http`, so this object must outlive the requests served
// there.
FakeAccountServer::FakeAccountServer(std::string app, FakeServer& http) : _app(std::move(app)), _http(http) {
    _route();
}

void FakeAccountServer::_route() {
    _http.on("POST", "/api/v1/auth/login", [this](const RecordedRequest& r) {
        std::shared_ptr<Barrier> barrier;
        {
            // Copies the pointer under the lock and waits without it. Waiting with the mutex held
            // would keep the other logins from being answered or the barrier from being changed;
            // the copy keeps the barrier alive if setLoginBarrier replaces it meanwhile.
            std::lock_guard lock(_mutex);
            barrier = _loginBarrier;
        }
        // The result is ignored: when the others don't come within the barrier's bound, the login
        // is answered anyway.
        if (barrier) barrier->arriveAndWait();
        return _login(r);
    });
    _http.on("POST", "/api/v1/auth/refresh", [this](const RecordedRequest& r) { return _refresh(r); });
    _http.on("POST", "/api/v1/auth/logout", [this](const RecordedRequest& r) { return _logout(r); });
}

// Caller holds the mutex and keeps the pointer no longer than that, since addAccount can move the
// vector's elements. Null for an unknown ulid; with duplicates the first one added wins.
const FakeAccountServer::Account* FakeAccountServer::_account(const std::string& ulid) const {
    const auto it = std::find_if(_accounts.begin(), _accounts.end(), [&](const Account& a) { return a.ulid == ulid; });
    return it != _accounts.end() ? &*it : nullptr;
}

// A token issued at second 1000 with a ttl of 900 is accepted at 1899 and refused at 1900. Unlike
// ownerOfAccessToken this also needs the account to be among _accounts, so a token from grantFor
// for an account never added is refused here.
bool FakeAccountServer::acceptsAccessToken(const std::string& token) const {
    std::lock_guard lock(_mutex);
    const auto it = _access.find(digest(token));
    if (it == _access.end() || it->second.second <= nowSeconds()) return false;
    const Account* account = _account(it->second.first);
    return account && !account->noAccess;
}

nlohmann::json FakeAccountServer::saveState() const {
    std::lock_guard lock(_mutex);
    nlohmann::json refresh = nlohmann::json::array();
    for (const auto& [token, ulid] : _live) refresh.push_back({{"sha256", digest(token)}, {"user", ulid}});
    // Digests that were loaded and not yet used are passed on as they are, so a session survives
    // several restarts in a row.
    for (const auto& [hash, ulid] : _restored) refresh.push_back({{"sha256", hash}, {"user", ulid}});
    nlohmann::json access = nlohmann::json::array();
    const long long now = nowSeconds();
    for (const auto& [hash, owner] : _access) {
        if (owner.second > now) access.push_back({{"sha256", hash}, {"user", owner.first}, {"exp", owner.second}});
    }
    return {{"refresh", refresh}, {"access", access}, {"counter", _counter}};
}

void FakeAccountServer::loadState(const nlohmann::json& state) {
    std::lock_guard lock(_mutex);
    // Replaces the restored refresh tokens, even when `state` turns out not to be an object, while
    // access tokens are merged into the present ones. Entries without a digest are skipped.
    _restored.clear();
    if (!state.is_object()) return;
    const auto text = [](const nlohmann::json& entry, const char* key) {
        return entry.is_object() && entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>()
                                                                                  : std::string();
    };
    if (state.contains("refresh") && state["refresh"].is_array()) {
        for (const auto& entry : state["refresh"]) {
            if (!text(entry, "sha256").empty()) _restored.emplace_back(text(entry, "sha256"), text(entry, "user"));
        }
    }
    if (state.contains("access") && state["access"].is_array()) {
        for (const auto& entry : state["access"]) {
            if (text(entry, "sha256").empty() || !entry.contains("exp") || !entry["exp"].is_number_integer()) continue;
            _access[text(entry, "sha256")] = {text(entry, "user"), entry["exp"].get<long long>()};
        }
    }
    if (state.contains("counter") && state["counter"].is_number_unsigned()) {
        // Takes the larger value so the counter never runs backwards and a number already used in
        // a token doesn't come up again.
        _counter = std::max(_counter, state["counter"].get<std::uint64_t>());
    }
}

void FakeAccountServer::addAccount(Account account) {
    std::lock_guard lock(_mutex);
    _accounts.push_back(std::move(account));
}

void FakeAccountServer::setAccessTtl(std::chrono::seconds ttl) {
    std::lock_guard lock(_mutex);
    _ttl = ttl;
}

void FakeAccountServer::setJwtTokens(bool jwt) {
    std::lock_guard lock(_mutex);
    _jwt = jwt;
}

// The flag tells two empty cases apart: never called means the answer carries the ttl, called with
// none means the field is left out. Only the answer changes; the real expiry still follows _ttl.
void FakeAccountServer::setExpiresIn(std::optional<nlohmann::json> expiresIn) {
    std::lock_guard lock(_mutex);
    _expiresIn = std::move(expiresIn);
    _expiresInSet = true;
}

void FakeAccountServer::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(_mutex);
    _delay = delay;
}

void FakeAccountServer::setLoginBarrier(std::shared_ptr<Barrier> barrier) {
    std::lock_guard lock(_mutex);
    _loginBarrier = std::move(barrier);
}

void FakeAccountServer::script(Endpoint endpoint, Reply reply) {
    std::lock_guard lock(_mutex);
    _scripts[static_cast<int>(endpoint)].lasting = std::move(reply);
}

void FakeAccountServer::scriptOnce(Endpoint endpoint, Reply reply) {
    std::lock_guard lock(_mutex);
    _scripts[static_cast<int>(endpoint)].once.push_back(std::move(reply));
}

// Drops the queued one-time answers along with the lasting one.
void FakeAccountServer::clearScript(Endpoint endpoint) {
    std::lock_guard lock(_mutex);
    _scripts[static_cast<int>(endpoint)] = {};
}

Reply FakeAccountServer::noAccess() {
    return Reply::json(403, {{"message", "This account has no access to this app."}, {"error", "no_access"}});
}

Reply FakeAccountServer::status(int code) {
    return Reply::json(code, {{"message", "Scripted answer " + std::to_string(code) + "."}});
}

Reply FakeAccountServer::unexpectedAnswer() { return Reply::json(200, {{"ok", true}}); }

// The tokens are entered in the tables and work like those of a login, but the account itself is
// not added. Takes the mutex, so code that already holds it must call _issue instead.
Reply FakeAccountServer::grantFor(const Account& account) {
    std::lock_guard lock(_mutex);
    return Reply::json(200, _issue(account));
}

std::string FakeAccountServer::unreachableOrigin() {
#ifdef __linux__
    // A port the system just handed out and that nobody listens on any more.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from the zero initialisation, so bind lets the system choose one and
    // getsockname reads it back. The socket never listens.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("no free port for an unreachable origin");
    }
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
#else
    throw std::runtime_error("unreachableOrigin is only available on Linux");
#endif
}

// The last part is a constant, not computed from the payload: clients can read the claims, but
// there is no signature to verify.
std::string FakeAccountServer::jwt(const nlohmann::json& payload) {
    return base64Url(R"({"alg":"none","typ":"JWT"})") + "." + base64Url(payload.dump()) + ".c2ln";
}

std::vector<RecordedRequest> FakeAccountServer::requests(Endpoint endpoint) const {
    switch (endpoint) {
    case Endpoint::login: return _http.requests("POST", "/api/v1/auth/login");
    case Endpoint::refresh: return _http.requests("POST", "/api/v1/auth/refresh");
    case Endpoint::logout: return _http.requests("POST", "/api/v1/auth/logout");
    }
    return {};
}

std::vector<std::chrono::steady_clock::time_point> FakeAccountServer::loginArrivals() const {
    std::lock_guard lock(_mutex);
    return _loginArrivals;
}

std::set<std::string> FakeAccountServer::liveRefreshTokens() const {
    std::lock_guard lock(_mutex);
    std::set<std::string> live;
    for (const auto& [token, ulid] : _live) live.insert(token);
    return live;
}

std::vector<std::string> FakeAccountServer::issuedTokens() const {
    std::lock_guard lock(_mutex);
    return _issued;
}

bool FakeAccountServer::issued(const std::string& token) const {
    std::lock_guard lock(_mutex);
    return std::find(_issued.begin(), _issued.end(), token) != _issued.end();
}

std::optional<std::string> FakeAccountServer::ownerOfAccessToken(const std::string& token) const {
    std::lock_guard lock(_mutex);
    const auto it = _access.find(digest(token));
    if (it == _access.end() || it->second.second <= nowSeconds()) return std::nullopt;
    return it->second.first;
}

void FakeAccountServer::revokeAccessTokens() {
    std::lock_guard lock(_mutex);
    _access.clear();
}

// Caller holds the mutex. With 500 queued once and a lasting 403, the first request gets 500 and
// later ones 403; none means the default path answers.
std::optional<Reply> FakeAccountServer::_scripted(Endpoint endpoint) {
    auto& script = _scripts[static_cast<int>(endpoint)];
    if (!script.once.empty()) {
        Reply reply = std::move(script.once.front());
        script.once.pop_front();
        return reply;
    }
    return script.lasting;
}

Reply FakeAccountServer::_delayed(Reply reply) const {
    // A delay set on the reply itself wins. Zero counts as not set, so scripted answers without
    // their own delay wait for _delay too.
    if (reply.delay.count() == 0) reply.delay = _delay;
    return reply;
}

nlohmann::json FakeAccountServer::_issue(const Account& account) {
    const auto now = nowSeconds();
    // Both tokens of a pair share this number. As the "n" claim it keeps two JWTs for one account
    // in the same second different, which matters because _access is keyed by digest.
    const auto n = ++_counter;
    const std::string access =
        _jwt ? jwt({{"sub", account.ulid}, {"app", _app}, {"exp", now + _ttl.count()}, {"n", n}})
             : _app + "-access-" + std::to_string(n) + "-" + randomHex();
    const std::string refresh = _app + "-refresh-" + std::to_string(n) + "-" + randomHex();
    _issued.push_back(access);
    _issued.push_back(refresh);
    _live.emplace_back(refresh, account.ulid);
    // Expired entries are cleared on each issue, so the map doesn't grow through a long run.
    std::erase_if(_access, [now](const auto& entry) { return entry.second.second <= now; });
    _access[digest(access)] = {account.ulid, now + _ttl.count()};

    nlohmann::json user = {{"ulid", account.ulid},
                           {"name", account.name},
                           {"username", account.username},
                           {"email", account.email}};
    if (account.defaultCurrency) user["default_currency"] = *account.defaultCurrency;
    nlohmann::json answer = {{"access_token", access}, {"refresh_token", refresh}, {"user", user}};
    if (!_expiresInSet) {
        answer["expires_in"] = _ttl.count();
    } else if (_expiresIn) {
        answer["expires_in"] = *_expiresIn;
    }
    return answer;
}

Reply FakeAccountServer::_login(const RecordedRequest& request) {
    std::lock_guard lock(_mutex);
    // Stamped after the barrier has let the request through, and before scripting, so scripted
    // logins are counted as well.
    _loginArrivals.push_back(std::chrono::steady_clock::now());
    if (auto reply = _scripted(Endpoint::login)) return _delayed(std::move(*reply));

    const auto body = jsonBody(request);
    const char* loginKey = _app == "focus" ? "email" : "login";
    const auto login = body ? textField(*body, loginKey) : std::nullopt;
    const auto password = body ? textField(*body, "password") : std::nullopt;
    if (!login) return _delayed(rejected("The login field is required.", loginKey));
    if (!password) return _delayed(rejected("The password field is required.", "password"));
    // Checks presence, not type, and names "device_ulid" even when just the device name is
    // missing.
    if (_app == "focus" && (!body->contains("device_ulid") || !body->contains("device_name"))) {
        return _delayed(rejected("The device fields are required.", "device_ulid"));
    }
    for (const auto& account : _accounts) {
        if ((account.email == *login || account.username == *login) && account.password == *password) {
            // Told only once the password matches; a wrong one gets the 401 below.
            if (account.noAccess) return _delayed(noAccess());
            nlohmann::json answer = _issue(account);
            if (_app == "focus") answer["device_ulid"] = (*body)["device_ulid"];
            return _delayed(Reply::json(200, answer));
        }
    }
    return _delayed(Reply::json(401, {{"message", "These credentials do not match our records."}}));
}

Reply FakeAccountServer::_refresh(const RecordedRequest& request) {
    std::lock_guard lock(_mutex);
    if (auto reply = _scripted(Endpoint::refresh)) return _delayed(std::move(*reply));

    const auto body = jsonBody(request);
    const auto token = body ? textField(*body, "refresh_token") : std::nullopt;
    if (!token) return _delayed(rejected("The refresh token field is required.", "refresh_token"));
    std::string ulid;
    const auto live = std::find_if(_live.begin(), _live.end(), [&](const auto& entry) { return entry.first == *token; });
    // A restored session is known by its digest alone, so the token that arrived is hashed to find
    // it.
    const auto restored = std::find_if(_restored.begin(), _restored.end(),
                                       [&](const auto& entry) { return entry.first == digest(*token); });
    if (live != _live.end()) {
        // The ulid is copied out first, because erasing invalidates the iterator. Removing the
        // entry is what makes a second refresh with the same token fail with 401.
        ulid = live->second;
        _live.erase(live);
    } else if (restored != _restored.end()) {
        ulid = restored->second;
        _restored.erase(restored);
    } else {
        return _delayed(Reply::json(401, {{"message", "Refresh token is invalid."}}));
    }
    const Account* account = _account(ulid);
    // The token is already used up here, so a refused refresh ends that session.
    if (account && account->noAccess) return _delayed(noAccess());
    Account owner = account ? *account : Account{ulid, "", "", "", "", std::nullopt};
    nlohmann::json answer = _issue(owner);
    answer.erase("user");
    return _delayed(Reply::json(200, answer));
}

Reply FakeAccountServer::_logout(const RecordedRequest& request) {
    std::lock_guard lock(_mutex);
    if (auto reply = _scripted(Endpoint::logout)) return _delayed(std::move(*reply));

    const auto body = jsonBody(request);
    const auto token = body ? textField(*body, "refresh_token") : std::nullopt;
    // A missing or unknown token still gets 204, so logging out twice works. Both tables are
    // cleared because the session may have been issued here or loaded.
    if (token) {
        std::erase_if(_live, [&](const auto& entry) { return entry.first == *token; });
        std::erase_if(_restored, [&](const auto& entry) { return entry.first == digest(*token); });
    }
    return _delayed(Reply::text(204, "", "application/json"));
}

}  // namespace testkit
