/*
 * Signs the user in and out of the budget server and publishes the result as one state. Calls
 * arrive at the notifier, which has the repository do the HTTP request and the token storage, then
 * brings settings and local data into line and emits the new state. The notifier may end during a
 * co_await, so coroutines that go on to use its members copy a shared flag first and test it on
 * waking. Sign-out and account deletion meet in one wipe, which needs sync stopped before the rows
 * go.
 */
#include "budget/app/auth.h"

#include "budget/app/budget_prefs.h"
#include "budget/app/settings.h"
#include "budget/data/local/app_database.h"
#include "platform/json/json_reader.h"

namespace budget {

using platform::http::Body;
using platform::http::Json;
using platform::http::Response;

namespace {

// Cuts blanks at both ends and keeps inner ones: for " ann lee " first is 1 and last is 7, so 7
// characters remain. Text of blanks alone has no first match and gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Falls back from the ready-parsed JSON to parsing the raw text. Empty or malformed text becomes a
// null value instead of an error, so callers have to check for an object before looking up keys.
Json bodyOf(const Response& answer) {
    if (answer.json) return *answer.json;
    if (answer.body.empty()) return Json();
    auto parsed = platform::json::readOrdered(answer.body);
    return parsed.is_discarded() ? Json() : parsed;
}

std::optional<std::string> textAt(const Json& body, const char* key) {
    if (!body.is_object()) return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

StoredSession grantOf(const Json& body) {
    const auto access = textAt(body, "access_token");
    const auto refresh = textAt(body, "refresh_token");
    // A body that is no object already failed the two lookups, so contains() is reached with an
    // object. Nothing is stored before this check passes, so a partial answer cannot replace a
    // good session.
    if (!access || !refresh || !body.contains("user")) throw AuthFormatError("sign-in answer without its tokens");
    return StoredSession{*access, *refresh, AuthUser::fromJson(body.at("user"))};
}

// Checks the length alone: "EUR" passes, while a missing code or "EURO" does not.
bool usableCurrency(const std::optional<std::string>& code) { return code && code->size() == 3; }

}  // namespace

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<TokenStore> tokens)
    : _api(std::move(api)), _tokens(std::move(tokens)) {}

QCoro::Task<StoredSession> AuthRepository::login(std::string login, std::string password) {
    // The coroutine's own references keep client and store alive while the request is on its way,
    // even if the repository is destroyed meanwhile.
    auto api = _api;
    auto tokens = _tokens;
    Json body = Json::object();
    body["login"] = trimmed(login);
    body["password"] = password;
    const Response answer = co_await guard(api->http().post("/auth/login", Body(std::move(body))));
    StoredSession session = grantOf(bodyOf(answer));
    co_await tokens->write(session);
    co_return session;
}

QCoro::Task<StoredSession> AuthRepository::registerAccount(std::string email, std::string name, std::string password,
                                                           std::string username) {
    auto api = _api;
    auto tokens = _tokens;
    Json body = Json::object();
    body["name"] = trimmed(name);
    body["username"] = trimmed(username);
    body["email"] = trimmed(email);
    body["password"] = password;
    const Response answer = co_await guard(api->http().post("/auth/register", Body(std::move(body))));
    const Json reply = bodyOf(answer);
    // The const operator[] may only be used on a key that exists, so contains() has to come first.
    // A missing or null access token takes the path without a session.
    const bool granted = reply.is_object() && reply.contains("access_token") && !reply["access_token"].is_null();
    if (!granted) throw ApiException(201, textAt(reply, "message").value_or(kAccountCreatedMessage));
    StoredSession session = grantOf(reply);
    co_await tokens->write(session);
    co_return session;
}

QCoro::Task<AuthUser> AuthRepository::updateCurrency(std::string code) {
    auto api = _api;
    auto tokens = _tokens;
    Json body = Json::object();
    body["default_currency"] = code;
    const Response answer = co_await guard(api->http().put("/profile", Body(std::move(body))));
    const Json reply = bodyOf(answer);
    if (!reply.is_object() || !reply.contains("data")) throw AuthFormatError("profile answer without \"data\"");
    AuthUser user = AuthUser::fromJson(reply.at("data"));
    if (auto stored = co_await tokens->read()) co_await tokens->write(stored->copyWith(std::nullopt, std::nullopt, user));
    co_return user;
}

QCoro::Task<> AuthRepository::logout() {
    auto api = _api;
    auto tokens = _tokens;
    if (const auto stored = co_await tokens->read()) {
        try {
            Json body = Json::object();
            body["refresh_token"] = stored->refreshToken;
            co_await api->http().post("/auth/logout", Body(std::move(body)));
        } catch (...) {
            // Signing out must not depend on the server.
        }
    }
    co_await tokens->clear();
}

QCoro::Task<std::string> AuthRepository::deleteAccount() {
    auto api = _api;
    auto tokens = _tokens;
    const auto stored = co_await tokens->read();
    Json body = Json::object();
    if (stored) body["refresh_token"] = stored->refreshToken;
    const Response answer = co_await guard(api->http().del("/me", Body(std::move(body))));
    co_await tokens->clear();
    co_return textAt(bodyOf(answer), "message").value_or(kAccountDeletedMessage);
}

QCoro::Task<std::optional<StoredSession>> AuthRepository::restore() {
    auto tokens = _tokens;
    co_return co_await tokens->read();
}

AuthNotifier::AuthNotifier(EmbedConfig config, Deps deps, QObject* parent)
    : QObject(parent), _config(std::move(config)), _deps(std::move(deps)) {}

// Coroutines still suspended hold a copy of this flag and see false when they wake, which keeps
// them off the destroyed members.
AuthNotifier::~AuthNotifier() { *_alive = false; }

void AuthNotifier::_set(AuthState state) {
    _state = std::move(state);
    Q_EMIT changed();
}

QCoro::Task<> AuthNotifier::restore() {
    auto alive = _alive;
    const auto session = co_await _deps.repository().restore();
    if (!*alive) co_return;
    if (!session) {
        _set(AuthState::signedOut());
        co_return;
    }
    // An embedded app takes the server's currency without writing one back, and a restored session
    // makes the next expiry reportable again.
    if (_config.embedded) {
        _expiryReported = false;
        _adoptServerCurrency(session->user);
    }
    _set(AuthState::signedIn(session->user));
}

QCoro::Task<> AuthNotifier::login(std::string login, std::string password) {
    auto alive = _alive;
    const StoredSession session = co_await _deps.repository().login(std::move(login), std::move(password));
    if (!*alive) co_return;
    // Runs before the state changes, so listeners woken by it already find the currency settled.
    // The flag is tested again because this may wait for the server.
    co_await _adoptCurrency(session.user);
    if (!*alive) co_return;
    _set(AuthState::signedIn(session.user));
}

QCoro::Task<> AuthNotifier::registerAccount(std::string email, std::string name, std::string password,
                                            std::string username) {
    auto alive = _alive;
    const StoredSession session = co_await _deps.repository().registerAccount(
        std::move(email), std::move(name), std::move(password), std::move(username));
    if (!*alive) co_return;
    co_await _adoptCurrency(session.user);
    if (!*alive) co_return;
    _set(AuthState::signedIn(session.user));
}

// A usable server currency replaces the local one; otherwise the local one is sent up, and a
// failure there is dropped so that it cannot undo the sign-in.
QCoro::Task<> AuthNotifier::_adoptCurrency(AuthUser user) {
    if (usableCurrency(user.defaultCurrency)) {
        _deps.settings().setCurrency(*user.defaultCurrency);
        co_return;
    }
    try {
        co_await _deps.repository().updateCurrency(_deps.settings().currency());
    } catch (...) {
        // The sign-in stands without it.
    }
}

void AuthNotifier::_adoptServerCurrency(const AuthUser& user) {
    if (!usableCurrency(user.defaultCurrency)) return;
    SettingsNotifier& settings = _deps.settings();
    if (*user.defaultCurrency != settings.currency()) settings.setCurrency(*user.defaultCurrency);
}

QCoro::Task<> AuthNotifier::reconnect() {
    _expiryReported = false;
    co_await restore();
}

// A run that is still waiting for the server must not write the old account's rows and
// cursor after the wipe, so it is stopped and waited for first.
QCoro::Task<> AuthNotifier::_wipe(bool allPrefs) {
    auto alive = _alive;
    auto resume = _deps.resumeSync;
    // Declared before the stop so that sync resumes on every way out: success, early return or
    // exception. It owns a copy of the function because the notifier may be gone by then.
    struct Resume {
        std::function<void()> fn;
        ~Resume() {
            if (fn) fn();
        }
    } resumeAtEnd{resume};
    if (_deps.stopSync) co_await _deps.stopSync();
    if (!*alive) co_return;
    co_await _deps.database().clearAll();
    if (!*alive) co_return;
    // The wipe took the cursors with the rows; ones never taken over from the
    // preferences go too.
    BudgetPrefs& prefs = _deps.prefs();
    if (allPrefs) {
        co_await prefs.clear();
    } else {
        co_await prefs.remove(kLedgerCursorKey);
        co_await prefs.remove(kSharedCursorKey);
    }
    if (!*alive) co_return;
    // Comes last, so listeners find the rows and cursors gone, and still before the guard's
    // destructor lets sync runs start.
    _set(AuthState::signedOut());
}

QCoro::Task<> AuthNotifier::logout() {
    auto alive = _alive;
    co_await _deps.repository().logout();
    if (!*alive) co_return;
    co_await _wipe(false);
}

QCoro::Task<std::string> AuthNotifier::deleteAccount() {
    auto alive = _alive;
    std::string message = co_await _deps.repository().deleteAccount();
    if (!*alive) co_return message;
    co_await _wipe(true);
    co_return message;
}

QCoro::Task<> AuthNotifier::changeCurrency(std::string code) {
    auto alive = _alive;
    _deps.settings().setCurrency(code);
    if (!signedIn()) co_return;
    try {
        AuthUser user = co_await _deps.repository().updateCurrency(code);
        if (!*alive) co_return;
        _set(AuthState::signedIn(std::move(user)));
    } catch (...) {
        // The local setting stays changed.
    }
}

// Standalone, an expiry signs out without wiping local data. Embedded, the state stays as it is
// and the host is told once; further expiries are ignored until a restored session, reconnect() or
// sessionHealthy() clears the flag.
void AuthNotifier::sessionExpired() {
    if (!_config.embedded) {
        if (signedIn()) _set(AuthState::signedOut());
        return;
    }
    if (_expiryReported) return;
    _expiryReported = true;
    if (_config.onSessionExpired) _config.onSessionExpired();
}

void AuthNotifier::sessionHealthy() { _expiryReported = false; }

}  // namespace budget
