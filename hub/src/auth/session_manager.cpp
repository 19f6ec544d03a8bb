/*
 * Signs the user in to the apps' servers, keeps the user and the tokens in the vault, and renews
 * or revokes tokens over one HTTP client. The vault is the lasting record; the state per app lives
 * in memory and is worked out from the vault at construction. Each login answer is reduced to one
 * outcome value, which sign-in, reconnect and the optional retry read in their own way. Callers
 * who need a refresh of the same app at the same time share one request, and a generation number
 * raised by sign-in and sign-out makes late refresh answers void. Coroutines that use members
 * after a wait check a QPointer first, as the manager may be gone by then.
 */
#include "hub/src/auth/session_manager.h"

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include "notes/core/text.h"
#include "platform/http/network_transport.h"

namespace hub {

namespace {

Q_LOGGING_CATEGORY(lcSession, "zavrik.session")

using platform::http::HttpError;
using platform::http::Json;
using platform::http::Response;

constexpr const char* kAnyAccountUnreachable = "Can't reach Zavrik ID. Check your connection.";

// The enumerator's value is the index into the per-app arrays: notes 0, budget 1, focus 2, radar
// 3.
std::size_t slot(HubApp app) { return static_cast<std::size_t>(app); }

platform::http::BaseOptions clientOptions(const SessionOptions& options) {
    platform::http::BaseOptions base;
    base.connectTimeout = options.connectTimeout;
    base.receiveTimeout = options.receiveTimeout;
    base.deadline = options.deadline;
    base.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    // Statuses are decided here; only a missing answer is an error.
    base.acceptEveryStatus = true;
    return base;
}

// The status alone is not enough: a 403 with any other body goes on to the general status checks
// and ends as "not available".
bool isNoAccess(const Response& answer) {
    if (answer.status != 403 || !answer.json || !answer.json->is_object()) return false;
    const auto error = answer.json->find("error");
    return error != answer.json->end() && error->is_string() && error->get<std::string>() == "no_access";
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// Logging macros cannot be used inside coroutines here (GCC rejects the function-name
// arrays they expand to), so coroutines log through this. Never pass a token or password.
void note(const std::string& text) { qCInfo(lcSession, "%s", text.c_str()); }

std::string kindText(const HttpError& error) { return platform::http::describe(error.kind()); }

}  // namespace

// Members initialise in the order the class declares them, so `_options` has to be declared before
// `_http`, which reads it. The vault must be in place before the states are worked out in the
// body.
SessionManager::SessionManager(HubConfig config, DeviceInfo device, std::unique_ptr<DpapiFileVault> vault,
                               SessionOptions options, QObject* parent)
    : QObject(parent),
      _config(std::move(config)),
      _device(std::move(device)),
      _vault(std::move(vault)),
      _options(std::move(options)),
      // Sign-in and refresh answers are counted on a wire of our own: Qt reads a refusal's
      // body whole before handing any of it over, so an endless one would fill memory.
      _http(clientOptions(_options),
            std::make_shared<platform::http::NetworkTransport>(platform::http::NetworkTransport::Wire::counted)) {
    const bool hasUser = isSignedIn();
    for (HubApp app : kHubApps) {
        // No server is asked here: readable tokens make an app signed in, a user without them
        // leaves it needing sign-in, and without a user it is signed out.
        _states[slot(app)] = tokens(app)   ? AppAuthState::signedIn
                             : hasUser     ? AppAuthState::needsSignIn
                                           : AppAuthState::signedOut;
    }
}

SessionManager::~SessionManager() {
    // Requests still out end at once; their coroutines see the session gone.
    _cancel.cancel();
}

// ---- state ----------------------------------------------------------------------------

AppAuthState SessionManager::state(HubApp app) const { return _states[slot(app)]; }

std::map<HubApp, AppAuthState> SessionManager::states() const {
    std::map<HubApp, AppAuthState> copy;
    for (HubApp app : kHubApps) copy.emplace(app, state(app));
    return copy;
}

bool SessionManager::isSignedIn() const { return user().has_value(); }

// Parsed from the vault on each call, so there is no second copy of the user to keep in step with
// writes.
std::optional<HubUser> SessionManager::user() const {
    const auto& contents = _vault->read();
    const auto it = contents.find("user");
    return it == contents.end() ? std::nullopt : HubUser::fromJson(*it);
}

// A missing "apps", a missing entry and an entry that does not parse all read as no tokens, so
// callers have one case to handle.
std::optional<TokenSet> SessionManager::tokens(HubApp app) const {
    const auto& contents = _vault->read();
    const auto apps = contents.find("apps");
    if (apps == contents.end() || !apps->is_object()) return std::nullopt;
    const auto entry = apps->find(std::string(name(app)));
    return entry == apps->end() ? std::nullopt : TokenSet::fromJson(*entry);
}

bool SessionManager::visible(HubApp app) const { return !gated(app) || state(app) == AppAuthState::signedIn; }

// Setting the same state again sends no signal. Callers that also change tokens save them first,
// so a slot connected to `changed` finds the vault and the state in agreement.
void SessionManager::_setState(HubApp app, AppAuthState state) {
    if (_states[slot(app)] == state) return;
    _states[slot(app)] = state;
    _notify();
}

void SessionManager::_notify() {
    if (!_disposed) emit changed();
}

// An unchanged currency returns before the vault is touched. Otherwise the "user" entry is rebuilt
// from the parsed user and the rest of the contents is written back as read.
void SessionManager::setUserCurrency(std::optional<std::string> currency) {
    if (_disposed) return;
    auto current = user();
    if (!current || current->currency == currency) return;
    current->currency = std::move(currency);
    nlohmann::json contents = _vault->read();
    contents["user"] = current->toJson();
    _vault->write(contents);
}

// Changes one app's entry in a copy of the contents and writes the whole back, so the user and the
// other apps' tokens stay. An "apps" that is no object is replaced by an empty one. There is no
// co_await between read and write, so coroutines on the same thread cannot lose each other's
// update.
void SessionManager::_saveTokens(HubApp app, const std::optional<TokenSet>& tokens) {
    nlohmann::json contents = _vault->read();
    nlohmann::json apps = contents.contains("apps") && contents["apps"].is_object() ? contents["apps"]
                                                                                    : nlohmann::json::object();
    if (tokens) {
        apps[std::string(name(app))] = tokens->toJson();
    } else {
        apps.erase(std::string(name(app)));
    }
    contents["apps"] = std::move(apps);
    _vault->write(contents);
}

// Expiry checks and the pause between refreshes both go through here, so a clock given in the
// options moves them together.
std::chrono::system_clock::time_point SessionManager::_now() const {
    return _options.clock ? _options.clock() : std::chrono::system_clock::now();
}

std::int64_t SessionManager::_nowSeconds() const {
    return std::chrono::floor<std::chrono::seconds>(_now().time_since_epoch()).count();
}

// An expiry found by jwtExpiry wins over `expiresIn`, and without either the token is taken to
// last 900 seconds. At a clock of 1000, a token without its own expiry gets 4600 for an
// `expiresIn` of 3600 and 1900 for none.
TokenSet SessionManager::_tokenSet(std::string access, std::string refresh,
                                   std::optional<std::int64_t> expiresIn) const {
    // Must run before `access` is moved into the result, which would leave nothing to read.
    const auto fromToken = jwtExpiry(access);
    if (fromToken) return {std::move(access), std::move(refresh), *fromToken};
    // A lifetime so large that the sum overflows counts as none given.
    std::int64_t exp = 0;
    // On overflow the builtin leaves a wrapped sum in `exp`; the fallback overwrites it.
    if (!expiresIn || __builtin_add_overflow(_nowSeconds(), *expiresIn, &exp)) exp = _nowSeconds() + 900;
    return {std::move(access), std::move(refresh), exp};
}

// ---- requests -------------------------------------------------------------------------

const std::string& SessionManager::_apiBase(HubApp app) const {
    switch (app) {
    case HubApp::notes: return _config.notesApiBase();
    case HubApp::budget: return _config.budgetApiBase();
    case HubApp::focus: return _config.focusApiBase();
    case HubApp::radar: return _config.radarApiBase();
    }
    // The result is a reference, so even a value outside the enum needs an existing string to
    // refer to.
    return _config.notesApiBase();
}

// Not a coroutine itself: the request is complete before this returns. The shared cancel token
// lets the destructor and dispose() end it early. Without `timeout` the receive limit of the
// client's options applies.
QCoro::Task<Response> SessionManager::_post(HubApp app, std::string path, Json body,
                                            std::optional<std::chrono::milliseconds> timeout) {
    platform::http::Request request("POST", std::move(path));
    request.baseUrl = _apiBase(app);
    request.body = std::move(body);
    request.cancelToken = _cancel;
    if (timeout) request.receiveTimeout = *timeout;
    // The client takes everything it needs now; the call does not need `this` later.
    return _http.fetch(std::move(request));
}

// Answers a value for refusals and for a server out of reach, so that callers can weigh several
// logins against each other. An HttpError that is no transport failure is still thrown.
QCoro::Task<SessionManager::Outcome> SessionManager::_loginOne(HubApp app, std::string identifier,
                                                               std::string password,
                                                               std::optional<std::string> deviceUlid) {
    // Only the identifier is trimmed; the password is sent exactly as it was typed.
    const std::string login(notes::trimmedView(identifier));
    Json body = Json::object();
    // The focus login has its own field names and also registers a device. A `deviceUlid` given by
    // the caller, as extraGrant does, takes the place of this device's own id.
    if (app == HubApp::focus) {
        body["email"] = login;
        body["password"] = std::move(password);
        body["device_name"] = _device.name;
        body["device_ulid"] = deviceUlid.value_or(_device.ulid);
        body["os"] = _device.os;
        body["app_version"] = _device.appVersion;
    } else {
        body["login"] = login;
        body["password"] = std::move(password);
    }
    const std::string appLabel(label(app));

    Response answer;
    try {
        answer = co_await _post(app, "/auth/login", std::move(body));
    } catch (const HttpError& error) {
        if (!error.isTransportFailure()) throw;
        note("login: " + appLabel + " unreachable (" + kindText(error) + ")");
        co_return Unreachable{"Can't reach " + appLabel + ". Check your connection."};
    }

    const int status = answer.status;
    if (!isSuccess(status)) note("login: " + appLabel + " answered " + std::to_string(status));
    if (isNoAccess(answer)) co_return NoAccess{};
    if (status == 401 || status == 422) co_return Invalid{};
    // A 429 says nothing about the password, so it must not end as Invalid, which would tell the
    // user that the password is wrong.
    if (status == 429) co_return Unreachable{"Too many sign-in attempts. Wait a minute and try again."};
    if (!isSuccess(status)) co_return Unreachable{appLabel + " is not available right now."};
    auto grant = answer.json ? LoginGrant::parse(*answer.json) : std::nullopt;
    if (!grant) {
        note("login: " + appLabel + " answered without usable tokens");
        co_return Unreachable{appLabel + " sent an unexpected answer."};
    }
    co_return Ok{std::move(*grant)};
}

// Catches what the request throws, so it can be awaited on a failure path without replacing the
// result the caller is about to give. It uses no member once the request is out and may therefore
// outlive the manager.
QCoro::Task<> SessionManager::_revoke(HubApp app, std::string refreshToken) {
    const std::string appLabel(label(app));
    try {
        Json body = Json::object();
        body["refresh_token"] = std::move(refreshToken);
        auto running = _post(app, "/auth/logout", std::move(body), _options.revokeTimeout);
        const Response answer = co_await std::move(running);
        if (!isSuccess(answer.status)) note("logout: " + appLabel + " answered " + std::to_string(answer.status));
    } catch (const HttpError& error) {
        note("logout: " + appLabel + " not reached (" + kindText(error) + ")");
    } catch (...) {
        // A logout is a courtesy to the server; nothing depends on it.
        note("logout: " + appLabel + " failed");
    }
}

// All logouts are started before the first is awaited, so the wait is that of the slowest and not
// the sum. The map is taken by value because the coroutine frame needs its own copy.
QCoro::Task<> SessionManager::_revokeAll(std::map<HubApp, LoginGrant> grants) {
    std::vector<QCoro::Task<>> running;
    for (const auto& [app, grant] : grants) running.push_back(_revoke(app, grant.refreshToken));
    for (auto& task : running) co_await std::move(task);
}

// ---- sign-in ---------------------------------------------------------------------------

QCoro::Task<SignInResult> SessionManager::signIn(std::string identifier, std::string password, AcceptUser accept) {
    // The order is: log in, judge the outcomes, compare the accounts, ask `accept`, store. The
    // vault and the states are not touched before `accept` has agreed, so a refusal up to there
    // revokes the new grants and leaves the earlier session as it was.
    QPointer<SessionManager> self(this);
    // Tasks start at once: the four logins are out together.
    std::vector<QCoro::Task<Outcome>> running;
    for (HubApp app : kHubApps) running.push_back(_loginOne(app, identifier, password));
    std::map<HubApp, Outcome> outcomes;
    for (std::size_t i = 0; i < kHubApps.size(); ++i) outcomes.emplace(kHubApps[i], co_await std::move(running[i]));
    if (!self) throw std::runtime_error("The session was closed during sign-in.");

    // `grants` holds each successful login, to be stored or revoked; `required` leaves out the
    // gated app. A radar login alone therefore signs nobody in, and a wrong password at radar does
    // not stop the others.
    std::map<HubApp, LoginGrant> grants;
    std::map<HubApp, LoginGrant> required;
    for (const auto& [app, outcome] : outcomes) {
        if (const auto* ok = std::get_if<Ok>(&outcome)) {
            grants.emplace(app, ok->grant);
            if (!gated(app)) required.emplace(app, ok->grant);
        }
    }

    const std::array<HubApp, 3> deciding{HubApp::notes, HubApp::budget, HubApp::focus};
    // One refused password decides, even beside successes: with notes Ok and budget answering 401,
    // the notes grant is revoked and the result is `invalid`.
    for (HubApp app : deciding) {
        if (std::holds_alternative<Invalid>(outcomes[app])) {
            co_await _revokeAll(grants);
            co_return SignInFailed{SignInFailure::invalid, "Wrong email or password."};
        }
    }

    // One success among the three is enough. With notes Ok and the other two out of reach, sign-in
    // goes on and those two are marked as needing sign-in further down.
    if (required.empty()) {
        std::string message = kAnyAccountUnreachable;
        // The first unreachable app in this order supplies the message. If all three answered no
        // access, there is none and the general text stays.
        for (HubApp app : deciding) {
            if (const auto* unreachable = std::get_if<Unreachable>(&outcomes[app])) {
                message = unreachable->message;
                break;
            }
        }
        co_await _revokeAll(grants);
        co_return SignInFailed{SignInFailure::unreachable, message};
    }

    // Valid only because `required` is known to be non-empty here.
    const std::string primaryUlid = required.begin()->second.userUlid();
    for (const auto& [app, grant] : required) {
        if (grant.userUlid() != primaryUlid) {
            co_await _revokeAll(grants);
            co_return SignInFailed{SignInFailure::mismatch, "The apps answered with different accounts. Try again."};
        }
    }

    // `required` is ordered notes, budget, focus: its first entry is the primary grant.
    const LoginGrant primary = required.begin()->second;
    // A gated app that answered with another account does not fail the sign-in: its grant is
    // revoked and it ends as needing sign-in. The refresh token is copied first because erase
    // destroys the grant that `it` points to.
    for (HubApp app : kHubApps) {
        if (!gated(app)) continue;
        const auto it = grants.find(app);
        if (it == grants.end() || it->second.userUlid() == primaryUlid) continue;
        const std::string refresh = it->second.refreshToken;
        grants.erase(it);
        co_await _revoke(app, refresh);
        if (!self) throw std::runtime_error("The session was closed during sign-in.");
    }

    HubUser user;
    user.ulid = primaryUlid;
    const auto textField = [&](const char* key) -> std::optional<std::string> {
        const auto it = primary.user.find(key);
        return it != primary.user.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    user.name = textField("name").value_or("");
    user.username = textField("username").value_or("");
    // Without an e-mail in the answer the typed identifier is kept instead; reconnect later sends
    // this field as the login.
    user.email = textField("email").value_or(std::string(notes::trimmedView(identifier)));
    // The currency comes from the budget login alone, so it stays none when budget gave no grant.
    if (const auto budget = grants.find(HubApp::budget); budget != grants.end()) {
        const auto currency = budget->second.user.find("default_currency");
        if (currency != budget->second.user.end() && currency->is_string()) user.currency = currency->get<std::string>();
    }

    if (accept) {
        bool accepted = false;
        // The exception is carried out of the handler because co_await is not allowed inside one,
        // and the grants have to be revoked before it is thrown on.
        std::exception_ptr failure;
        try {
            accepted = co_await accept(user);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) throw std::runtime_error("The session was closed during sign-in.");
        if (failure || !accepted) co_await _revokeAll(grants);
        if (failure) std::rethrow_exception(failure);
        if (!accepted) co_return SignInFailed{SignInFailure::declined, ""};
    }

    // From here a refresh still out for the earlier session is stale: it finds another generation
    // when its answer comes and does not store it. Forgetting its entry keeps callers of the new
    // session from joining it.
    ++_generation;
    _forgetRefreshes();

    // The states are changed before the vault is written, so the earlier ones are kept to be put
    // back if writing fails.
    const auto statesBefore = _states;
    nlohmann::json apps = nlohmann::json::object();
    for (HubApp app : kHubApps) {
        if (const auto it = grants.find(app); it != grants.end()) {
            apps[std::string(name(app))] =
                _tokenSet(it->second.accessToken, it->second.refreshToken, it->second.expiresIn).toJson();
            _states[slot(app)] = AppAuthState::signedIn;
        } else {
            // An app out of reach, a wrong password at radar and a grant dropped above all end as
            // needing sign-in. No access keeps its own state, which _retryOptional leaves alone.
            _states[slot(app)] = std::holds_alternative<NoAccess>(outcomes[app]) ? AppAuthState::noAccess
                                                                                  : AppAuthState::needsSignIn;
        }
    }
    // A sign-in that cannot be stored is not kept for the run either: it would look signed
    // in until the next start, with grants the servers never hear the end of.
    bool stored = false;
    try {
        _vault->replace({{"user", user.toJson()}, {"apps", std::move(apps)}});
        stored = true;
    } catch (const std::exception& error) {
        note(std::string("sign-in: the vault could not be written: ") + error.what());
    }
    // Handled after the try block, since revoking needs co_await.
    if (!stored) {
        _states = statesBefore;
        co_await _revokeAll(grants);
        if (!self) throw std::runtime_error("The session was closed during sign-in.");
        // In C++20 u8string() holds char8_t, hence the cast. The temporary string lives until the
        // end of the statement, by which time `folder` has its own copy.
        const std::string folder = reinterpret_cast<const char*>(_vault->path().parent_path().u8string().c_str());
        throw SignInNotStored("Your sign-in could not be saved in " + folder +
                              ". Check that the folder can be written to, then try again.");
    }
    // Sent once for all apps, after the vault and the states both hold the new session.
    _notify();
    co_return SignInOk{user};
}

// Logs in to focus for another device id and hands the grant out without touching the vault or the
// states. The caller has to keep it and can end it with revokeGrant. Each outcome other than Ok
// becomes none.
QCoro::Task<std::optional<LoginGrant>> SessionManager::extraGrant(std::string email, std::string password,
                                                                  std::string deviceUlid) {
    auto outcome = co_await _loginOne(HubApp::focus, std::move(email), std::move(password), std::move(deviceUlid));
    if (auto* ok = std::get_if<Ok>(&outcome)) co_return std::move(ok->grant);
    co_return std::nullopt;
}

QCoro::Task<> SessionManager::revokeGrant(std::string refreshToken) {
    return _revoke(HubApp::focus, std::move(refreshToken));
}

// ---- tokens and refresh ----------------------------------------------------------------

QCoro::Task<std::string> SessionManager::accessToken(HubApp app) {
    const auto stored = tokens(app);
    if (!stored) throw SignInRequired(app);
    // Compared without a subtraction: any stored "exp" (even -2^63) must not overflow.
    if (stored->exp > _nowSeconds() + 60) co_return stored->access;
    // Reached with 60 seconds or less left: at a clock of 1000, an "exp" of 1060 is renewed and
    // one of 1061 is not. No failed token is named, so a refresh made a moment ago can answer this
    // one too.
    const TokenSet fresh = co_await refresh(app);
    co_return fresh.access;
}

QCoro::Task<TokenSet> SessionManager::refresh(HubApp app, std::optional<std::string> failedAccess) {
    // Joins the refresh already out, whatever `failedAccess` says. Nothing suspends between this
    // check and the new entry, so two callers on the same thread cannot both start one.
    if (const auto& inFlight = _refreshing[slot(app)]) return inFlight->result.get();
    return _startRefresh(app, std::move(failedAccess));
}

QCoro::Task<TokenSet> SessionManager::_startRefresh(HubApp app, std::optional<std::string> failedAccess) {
    const auto stored = tokens(app);
    if (!stored) throw SignInRequired(app);
    // The caller failed with an older token: if its request used A and B has been stored since, B
    // is returned without asking the server.
    if (failedAccess && *failedAccess != stored->access) co_return *stored;
    const auto& last = _refreshedAt[slot(app)];
    // A caller that names no failed token gets the stored pair if it was renewed less than two
    // seconds ago. Naming the stored token as failed skips this pause and goes to the server.
    if (!failedAccess && last && _now() - *last < std::chrono::seconds(2)) co_return *stored;

    // Tells this refresh from a later one of the same app when _runRefresh clears the entry.
    const std::uint64_t id = ++_refreshIds;
    // Starts at once and runs to its end whoever still waits.
    platform::async::Shared<TokenSet> result(_runRefresh(app, *stored, _generation, id));
    // A refresh that is done by now has already run its forget(). Entering it afterwards would
    // leave an entry that nobody clears, and later callers would keep getting its old result.
    if (!result.isDone()) _refreshing[slot(app)] = InFlight{id, result};
    co_return co_await result.get();
}

// Drops the entries and not the requests: those who already wait still get their result or
// exception.
void SessionManager::_forgetRefreshes() {
    for (auto& inFlight : _refreshing) inFlight.reset();
}

QCoro::Task<TokenSet> SessionManager::_runRefresh(HubApp app, TokenSet tokens, int generation, std::uint64_t id) {
    QPointer<SessionManager> self(this);
    // Forgotten before the waiters resume, so that one of them may start the next refresh.
    const auto forget = [self, app, id] {
        if (!self) return;
        // The slot may belong to a newer refresh by now. If number 5 ends after a sign-in while
        // number 6 is entered, the ids differ and 6 stays.
        auto& inFlight = self->_refreshing[slot(app)];
        if (inFlight && inFlight->id == id) inFlight.reset();
    };
    try {
        TokenSet fresh = co_await _doRefresh(app, std::move(tokens), generation);
        forget();
        co_return fresh;
    } catch (...) {
        forget();
        throw;
    }
}

// A refusal removes the stored tokens and throws SignInRequired. A server that is out of reach or
// gives an unusable answer throws HubUnavailable and leaves the tokens in the vault, so a later
// try can still succeed.
QCoro::Task<TokenSet> SessionManager::_doRefresh(HubApp app, TokenSet tokens, int generation) {
    QPointer<SessionManager> self(this);
    const std::string appLabel(label(app));
    Json body = Json::object();
    body["refresh_token"] = tokens.refresh;
    Response answer;
    try {
        answer = co_await _post(app, "/auth/refresh", std::move(body));
    } catch (const HttpError& error) {
        if (!error.isTransportFailure()) throw;
        note("refresh: " + appLabel + " unreachable (" + kindText(error) + ")");
        throw HubUnavailable("Can't reach " + appLabel + ".");
    }
    // A sign-in or sign-out since the request left makes its answer stale.
    if (!self || self->_generation != generation) throw SignInRequired(app);

    // The vault may be written only past the generation check; otherwise an answer arriving after
    // a sign-out would put tokens back for a user who has left.
    const int status = answer.status;
    if (isNoAccess(answer)) {
        note("refresh: " + appLabel + " refused, no access");
        _saveTokens(app, std::nullopt);
        _setState(app, AppAuthState::noAccess);
        throw SignInRequired(app);
    }
    // A 400 counts as a refusal here, while _loginOne reports it as not available. A 429 or 500
    // passes on to the end and costs no tokens.
    if (status == 400 || status == 401 || status == 422) {
        note("refresh: " + appLabel + " refused (" + std::to_string(status) + ")");
        _saveTokens(app, std::nullopt);
        _setState(app, AppAuthState::needsSignIn);
        throw SignInRequired(app);
    }
    if (isSuccess(status) && answer.json && answer.json->is_object()) {
        const Json& body = *answer.json;
        const auto access = body.find("access_token");
        const auto refresh = body.find("refresh_token");
        if (access != body.end() && access->is_string() && refresh != body.end() && refresh->is_string()) {
            std::optional<std::int64_t> expiresIn;
            // Without "expires_in" the lifetime stays none and _tokenSet settles the expiry.
            if (const auto it = body.find("expires_in"); it != body.end()) expiresIn = truncatedInteger(*it);
            TokenSet fresh = _tokenSet(access->get<std::string>(), refresh->get<std::string>(), expiresIn);
            // Stored before the result is handed out, so waiters that read the vault on resuming
            // find the new pair.
            _saveTokens(app, fresh);
            _refreshedAt[slot(app)] = _now();
            _setState(app, AppAuthState::signedIn);
            co_return fresh;
        }
    }
    // A 2xx answer whose tokens are missing or not text ends here as well.
    note("refresh: " + appLabel + " answered " + std::to_string(status) + " without usable tokens");
    throw HubUnavailable(appLabel + " is not available right now.");
}

// ---- reconnect and marks ---------------------------------------------------------------

QCoro::Task<SignInResult> SessionManager::reconnect(HubApp app, std::string password) {
    // Logs one app in again with the stored user's e-mail, so only the password is needed. The
    // session goes on, so the generation is not raised and the other apps' refreshes stay valid.
    QPointer<SessionManager> self(this);
    const auto user = this->user();
    if (!user) co_return SignInFailed{SignInFailure::invalid, "Sign in first."};
    const std::string appLabel(label(app));

    auto outcome = co_await _loginOne(app, user->email, password);
    if (!self) throw std::runtime_error("The session was closed during reconnect.");

    if (std::holds_alternative<NoAccess>(outcome)) {
        _setState(app, AppAuthState::noAccess);
        co_return SignInFailed{SignInFailure::unreachable, "This account can't use " + appLabel + "."};
    }
    if (const auto* unreachable = std::get_if<Unreachable>(&outcome)) {
        co_return SignInFailed{SignInFailure::unreachable, unreachable->message};
    }
    if (std::holds_alternative<Invalid>(outcome)) {
        co_return SignInFailed{SignInFailure::invalid, "Wrong password."};
    }

    const LoginGrant grant = std::get<Ok>(outcome).grant;
    // Signed out while the login was out: the grant belongs to nobody now.
    const auto current = this->user();
    if (!current) {
        co_await _revoke(app, grant.refreshToken);
        co_return SignInFailed{SignInFailure::invalid, "Sign in first."};
    }
    // Compared with the user read after the login, not the one read before: another account may
    // have signed in during the wait, and its vault must not receive this grant.
    if (grant.userUlid() != current->ulid) {
        co_await _revoke(app, grant.refreshToken);
        co_return SignInFailed{SignInFailure::mismatch, "That is a different account."};
    }
    _saveTokens(app, _tokenSet(grant.accessToken, grant.refreshToken, grant.expiresIn));
    _setState(app, AppAuthState::signedIn);
    // A password that worked for an ungated app is also tried on a gated one that needs sign-in;
    // the outcome there is not reported in this result.
    if (!gated(app)) co_await _retryOptional(*current, password);
    co_return SignInOk{*current};
}

QCoro::Task<> SessionManager::_retryOptional(HubUser user, std::string password) {
    QPointer<SessionManager> self(this);
    for (HubApp app : kHubApps) {
        if (!self) co_return;
        // Leaves radar as the one candidate, and only while it needs sign-in; after a no-access
        // answer it is not asked again here.
        if (!gated(app) || state(app) != AppAuthState::needsSignIn) continue;
        auto outcome = co_await _loginOne(app, user.email, password);
        if (!self) co_return;
        if (std::holds_alternative<NoAccess>(outcome)) {
            _setState(app, AppAuthState::noAccess);
        } else if (const auto* ok = std::get_if<Ok>(&outcome)) {
            const auto current = this->user();
            // Three ids must agree: the user this retry began for, the one signed in now and the
            // one radar answered with. Otherwise the tokens would be stored under another account,
            // so the grant is revoked. A wrong password or a server out of reach changes nothing.
            if (current && current->ulid == user.ulid && ok->grant.userUlid() == user.ulid) {
                _saveTokens(app, _tokenSet(ok->grant.accessToken, ok->grant.refreshToken, ok->grant.expiresIn));
                _setState(app, AppAuthState::signedIn);
            } else {
                co_await _revoke(app, ok->grant.refreshToken);
            }
        }
    }
}

// With the tokens gone, accessToken throws SignInRequired for this app. A no-access state is kept,
// and without a stored user the state is left as it is.
void SessionManager::markNeedsSignIn(HubApp app) {
    if (tokens(app)) _saveTokens(app, std::nullopt);
    if (isSignedIn() && state(app) != AppAuthState::noAccess) _setState(app, AppAuthState::needsSignIn);
}

// Concerns radar alone and, unlike markNeedsSignIn, replaces whatever state it had while a user is
// stored.
void SessionManager::markNoAccess() {
    if (tokens(HubApp::radar)) _saveTokens(HubApp::radar, std::nullopt);
    if (isSignedIn()) _setState(HubApp::radar, AppAuthState::noAccess);
}

// ---- sign-out --------------------------------------------------------------------------

QCoro::Task<> SessionManager::signOut() {
    QPointer<SessionManager> self(this);
    // Raised before the first wait, so a refresh that answers while the logouts are out cannot
    // write its tokens back.
    ++_generation;
    _forgetRefreshes();

    std::vector<QCoro::Task<>> running;
    // The logouts take their refresh tokens from the vault, so they must be started before it is
    // cleared.
    for (HubApp app : kHubApps) {
        if (const auto stored = tokens(app)) running.push_back(_revoke(app, stored->refresh));
    }
    for (auto& task : running) co_await std::move(task);
    if (!self) co_return;

    // An error from clear() is held until the states are reset and the listeners told, and only
    // then reaches the caller.
    std::exception_ptr failure;
    try {
        _vault->clear();
    } catch (...) {
        // The vault is empty in memory already; the apps are signed out all the same.
        failure = std::current_exception();
    }
    _states.fill(AppAuthState::signedOut);
    _notify();
    if (failure) std::rethrow_exception(failure);
}

// Ends open requests and silences `changed` while the object still exists. The vault is left
// alone, so this is no sign-out and the stored tokens remain for the next start.
void SessionManager::dispose() {
    _cancel.cancel();
    _forgetRefreshes();
    _disposed = true;
}

}  // namespace hub
