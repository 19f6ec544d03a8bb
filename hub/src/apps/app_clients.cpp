/*
 * Lets the budget, notes, radar and focus clients work from the one sign-in kept by
 * SessionManager. The first three get a token store that reads the session, an HTTP client whose
 * interceptor asks for a fresh token before a request, and a refreshSession() that renews through
 * the session and reads the new tokens back. FocusApi has no store or interceptor: run() fetches
 * the token, sends, and after a 401 refreshes and sends once more. The session is held by QPointer
 * and may go at any wait, so it is tested before use.
 */
#include "hub/src/apps/app_clients.h"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include "platform/http/session_pipeline.h"
#include "platform/json/json_reader.h"

namespace hub {

// Tells the requests that obtain, renew or end a sign-in, for which no token should be fetched
// first. The query is cut off and only the end is compared, so a prefix does not matter:
// "/api/auth/login?x=1" matches, "/auth/login/" does not.
bool _isAuthPath(const std::string& path) {
    // Without a '?' find() gives npos, and substr() then keeps the whole path.
    const std::string_view bare = std::string_view(path).substr(0, path.find('?'));
    static constexpr std::array<std::string_view, 4> suffixes{"/auth/login", "/auth/register", "/auth/refresh",
                                                              "/auth/logout"};
    for (const auto suffix : suffixes) {
        // The size test must come first: for "/x" the unsigned 2 - 11 would wrap around and
        // substr() would throw.
        if (bare.size() >= suffix.size() && bare.substr(bare.size() - suffix.size()) == suffix) return true;
    }
    return false;
}

QCoro::Task<platform::http::RequestOutcome> ProactiveRefreshInterceptor::onRequest(platform::http::Request request) {
    // Copied out first: the interceptor may go while the token is awaited.
    const QPointer<SessionManager> session = _session;
    const HubApp app = _app;
    if (session && !_isAuthPath(request.path)) {
        try {
            auto fresh = session->accessToken(app);
            // Awaited only for its effect on the session: the token is dropped and the request
            // goes on unchanged.
            co_await std::move(fresh);
        } catch (...) {
            // No tokens, a refused refresh or an unreachable server: the request still
            // goes, and the server's 401 drives the app's own refresh path.
        }
    }
    co_return std::move(request);
}

// The app is fixed in the interceptor, so each app needs an HTTP client of its own.
std::shared_ptr<platform::http::HttpClient> _appHttpClient(SessionManager& session, HubApp app) {
    auto http = std::make_shared<platform::http::HttpClient>();
    http->addInterceptor(std::make_shared<ProactiveRefreshInterceptor>(session, app));
    return http;
}

namespace {

// The app's stored tokens and the vault user, both present, or none.
struct SessionParts {
    TokenSet tokens;
    HubUser user;
};

// Tokens are kept per app, the user once for all of them. Both are copies, so the parts can be
// moved into an app's own session type without touching the vault.
std::optional<SessionParts> sessionParts(const QPointer<SessionManager>& session, HubApp app) {
    if (!session) return std::nullopt;
    auto tokens = session->tokens(app);
    auto user = session->user();
    if (!tokens || !user) return std::nullopt;
    return SessionParts{std::move(*tokens), std::move(*user)};
}

std::optional<budget::StoredSession> budgetSession(const QPointer<SessionManager>& session) {
    auto parts = sessionParts(session, HubApp::budget);
    if (!parts) return std::nullopt;
    budget::AuthUser user;
    user.ulid = parts->user.ulid;
    user.name = parts->user.name;
    user.username = parts->user.username;
    user.email = parts->user.email;
    user.defaultCurrency = parts->user.currency;
    // Not taken from the hub's user: every read says false, whatever the app wrote before.
    user.isAdmin = false;
    return budget::StoredSession{std::move(parts->tokens.access), std::move(parts->tokens.refresh), std::move(user)};
}

std::optional<notes::StoredSession> notesSession(const QPointer<SessionManager>& session) {
    auto parts = sessionParts(session, HubApp::notes);
    if (!parts) return std::nullopt;
    notes::AuthUser user;
    user.ulid = parts->user.ulid;
    user.name = parts->user.name;
    user.username = parts->user.username;
    user.email = parts->user.email;
    // This and the next three values are fixed, not known from the hub's user. Notes' write()
    // keeps nothing, so each read gives them again.
    user.avatarUrl = std::nullopt;
    user.timezone = std::nullopt;
    user.isDiscoverable = true;
    user.isAdmin = false;
    return notes::StoredSession{std::move(parts->tokens.access), std::move(parts->tokens.refresh), std::move(user)};
}

std::optional<radar::StoredSession> radarSession(const QPointer<SessionManager>& session) {
    auto parts = sessionParts(session, HubApp::radar);
    if (!parts) return std::nullopt;
    radar::AuthUser user;
    user.ulid = parts->user.ulid;
    user.name = parts->user.name;
    user.username = parts->user.username;
    return radar::StoredSession{std::move(parts->tokens.access), std::move(parts->tokens.refresh), std::move(user)};
}

// Callbacks and stores can outlast the session; once it has gone there is nothing left to mark.
void markNeedsSignIn(const QPointer<SessionManager>& session, HubApp app) {
    if (session) session->markNeedsSignIn(app);
}

// True when the session renewed the app's tokens; a refused refresh reads as no new
// session. A refresh that reached no server is no refusal: the request fails unanswered,
// so the app keeps its sign-in and tries again later.
QCoro::Task<bool> renewed(QPointer<SessionManager> session, HubApp app) {
    // A session that has gone counts as a refusal, not as an unreachable server.
    if (!session) co_return false;
    try {
        auto refresh = session->refresh(app);
        co_await std::move(refresh);
    } catch (const HubUnavailable& unavailable) {
        // Changes the hub's error into the one of the HTTP layer and keeps its text; returning
        // false here would make an offline moment look like a lost sign-in.
        throw platform::http::RefreshUnreachable(unavailable.what());
    } catch (...) {
        co_return false;
    }
    co_return true;
}

// The session is passed by value: the client may go while the refresh runs.
QCoro::Task<std::optional<budget::StoredSession>> refreshBudget(QPointer<SessionManager> session) {
    // The answer is only yes or no. The new tokens are read from the session afterwards, and if it
    // went during the wait that read gives none.
    const bool ok = co_await renewed(session, HubApp::budget);
    if (!ok) co_return std::nullopt;
    co_return budgetSession(session);
}

QCoro::Task<std::optional<notes::StoredSession>> refreshNotes(QPointer<SessionManager> session) {
    const bool ok = co_await renewed(session, HubApp::notes);
    if (!ok) co_return std::nullopt;
    co_return notesSession(session);
}

QCoro::Task<std::optional<radar::StoredSession>> refreshRadar(QPointer<SessionManager> session) {
    const bool ok = co_await renewed(session, HubApp::radar);
    if (!ok) co_return std::nullopt;
    co_return radarSession(session);
}

// Compares without regard to case, so "01ab" equals "01AB". The casts matter: std::toupper is
// undefined for a negative char.
bool sameUlid(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

QCoro::Task<std::optional<budget::StoredSession>> HubBudgetTokenStore::read() {
    co_return budgetSession(_session);
}
// Tokens stay the session's; only a currency changed in the budget app is kept, so the
// next pane's restore does not bring back the sign-in-time one.
QCoro::Task<> HubBudgetTokenStore::write(budget::StoredSession session) {
    // Only a code of three characters is taken: "EUR" passes, "EURO" does not. The user must match
    // as well, so a late write from an earlier user's pane leaves the present user's currency
    // alone.
    if (_session && session.user.defaultCurrency && session.user.defaultCurrency->size() == 3) {
        const auto user = _session->user();
        if (user && sameUlid(user->ulid, session.user.ulid)) _session->setUserCurrency(session.user.defaultCurrency);
    }
    co_return;
}
QCoro::Task<> HubBudgetTokenStore::clear() {
    // Deletes no tokens itself; it reports to the session that this one app needs a new sign-in.
    markNeedsSignIn(_session, HubApp::budget);
    co_return;
}

QCoro::Task<std::optional<notes::StoredSession>> HubNotesTokenStore::read() { co_return notesSession(_session); }
// Drops what the app hands over, its profile changes too: the next read() is built from the
// session again.
QCoro::Task<> HubNotesTokenStore::write(notes::StoredSession) { co_return; }
QCoro::Task<> HubNotesTokenStore::clear() {
    markNeedsSignIn(_session, HubApp::notes);
    co_return;
}

QCoro::Task<std::optional<radar::StoredSession>> HubRadarTokenStore::read() { co_return radarSession(_session); }
// Nothing is kept, as for notes.
QCoro::Task<> HubRadarTokenStore::write(radar::StoredSession) { co_return; }
QCoro::Task<> HubRadarTokenStore::clear() {
    markNeedsSignIn(_session, HubApp::radar);
    co_return;
}

// The base is built before _session, so the store, the callback and the HTTP client are made from
// the parameter. The callback holds its own QPointer and not `this`, so it stays valid whichever
// of client and session goes first.
HubBudgetApiClient::HubBudgetApiClient(SessionManager& session, const HubConfig& config)
    : budget::ApiClient(std::make_shared<HubBudgetTokenStore>(session),
                        [s = QPointer<SessionManager>(&session)] { markNeedsSignIn(s, HubApp::budget); },
                        config.budgetApiBase(), _appHttpClient(session, HubApp::budget)),
      _session(&session) {}

QCoro::Task<std::optional<budget::StoredSession>> HubBudgetApiClient::refreshSession() {
    // Not a coroutine itself: the QPointer is copied into the task, which then runs on without
    // this client.
    return refreshBudget(_session);
}

HubNotesApiClient::HubNotesApiClient(SessionManager& session, const HubConfig& config)
    : notes::ApiClient([s = QPointer<SessionManager>(&session)] { markNeedsSignIn(s, HubApp::notes); },
                       std::make_shared<HubNotesTokenStore>(session), config.notesApiBase(),
                       _appHttpClient(session, HubApp::notes)),
      _session(&session) {}

QCoro::Task<std::optional<notes::StoredSession>> HubNotesApiClient::refreshSession() {
    return refreshNotes(_session);
}

// Radar has a second callback, which reports missing access to the session instead of a needed
// sign-in. Each callback tests its own QPointer, as the session may be gone when it is called.
HubRadarApiClient::HubRadarApiClient(SessionManager& session, const HubConfig& config)
    : radar::ApiClient(
          std::make_shared<HubRadarTokenStore>(session), _appHttpClient(session, HubApp::radar), config.radarApiBase(),
          [s = QPointer<SessionManager>(&session)] { markNeedsSignIn(s, HubApp::radar); },
          [s = QPointer<SessionManager>(&session)] {
              if (s) s->markNoAccess();
          }),
      _session(&session) {}

QCoro::Task<std::optional<radar::StoredSession>> HubRadarApiClient::refreshSession() {
    return refreshRadar(_session);
}

namespace {

using platform::http::HttpClient;
using platform::http::HttpError;
using platform::http::Json;
using platform::http::Request;
using platform::http::Response;

platform::http::BaseOptions focusOptions(const HubConfig& config) {
    platform::http::BaseOptions options;
    options.baseUrl = config.focusApiBase();
    options.connectTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(20);
    options.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    return options;
}

// The answer's JSON, also when it came without a JSON content type.
std::optional<Json> bodyJson(const Response& answer) {
    if (answer.json) return answer.json;
    Json parsed = platform::json::readOrdered(answer.body);
    // A body that does not parse reads as none: run() then answers with an empty object, and
    // failure() falls back to a text of its own.
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// Picks the text for the user: the server's own "message" when it is a string, else a fixed one. A
// 422 with {"message": "Name taken"} gives "Name taken"; a 503 with an HTML page gives the text
// with the number 503; no status at all reads as unreachable.
FocusApiException failure(const HttpError& error) {
    const auto status = error.status();
    if (const auto& answer = error.response()) {
        if (const auto body = bodyJson(*answer); body && body->is_object()) {
            const auto message = body->find("message");
            if (message != body->end() && message->is_string()) return {status, message->get<std::string>()};
        }
    }
    if (!status) return {std::nullopt, "Can't reach Zavrik Focus."};
    return {status, "Zavrik Focus answered " + std::to_string(*status) + "."};
}

// Works on its own copy of the request, so run() still has the original, without these headers, to
// send again with another token.
QCoro::Task<Response> sendOnce(std::shared_ptr<HttpClient> http, Request request, std::string token,
                               std::string deviceUlid) {
    request.headers.set("Authorization", "Bearer " + token);
    request.headers.set("X-Device-Ulid", std::move(deviceUlid));
    co_return co_await http->fetch(std::move(request));
}

// Everything it needs is passed by value: a FocusApi that goes meanwhile does not matter.
QCoro::Task<Json> run(QPointer<SessionManager> session, std::shared_ptr<HttpClient> http, std::string deviceUlid,
                      Request request) {
    try {
        if (!session) throw SignInRequired(HubApp::focus);
        auto tokenTask = session->accessToken(HubApp::focus);
        const std::string token = co_await std::move(tokenTask);

        std::optional<Response> answer;
        // Noted here and handled after the handler, since co_await is not allowed inside a catch
        // block.
        bool unauthorized = false;
        try {
            auto first = sendOnce(http, request, token, deviceUlid);
            answer = co_await std::move(first);
        } catch (const HttpError& error) {
            // Only a 401 is worth a refresh. An error without a status also differs from 401, so
            // it too goes on to the outer handler.
            if (error.status() != 401) throw;
            unauthorized = true;
        }
        if (unauthorized) {
            if (!session) throw SignInRequired(HubApp::focus);
            // Names the token the server refused, so the session can tell it from the one it holds
            // now.
            std::optional<std::string> failedAccess = token;
            auto refreshTask = session->refresh(HubApp::focus, std::move(failedAccess));
            const TokenSet fresh = co_await std::move(refreshTask);
            // The only replay: a second 401 is not caught here but goes to the outer handler.
            auto replay = sendOnce(http, request, fresh.access, deviceUlid);
            answer = co_await std::move(replay);
        }

        if (answer) {
            if (auto body = bodyJson(*answer); body && body->is_object()) co_return std::move(*body);
        }
        // Callers get an object in every case that does not throw: an empty body, plain text or an
        // array such as [1,2] all become {}.
        co_return Json::object();
    } catch (const HttpError& error) {
        // The first send's 401 was caught above and led to a refresh; one that arrives here came
        // after that, so the app is marked as needing a sign-in.
        if (error.status() == 401 && session) session->markNeedsSignIn(HubApp::focus);
        throw failure(error);
    } catch (const HubUnavailable& error) {
        // No status, just as failure() gives for an unanswered request, so callers handle an
        // unreachable server in one way whether the token or the request met it.
        throw FocusApiException(std::nullopt, error.what());
    }
}

}  // namespace

// The plain HTTP client goes without the interceptor, as run() awaits the token itself and needs
// its value for the header.
FocusApi::FocusApi(SessionManager& session, const HubConfig& config, std::string deviceUlid)
    : _session(&session), _http(std::make_shared<HttpClient>(focusOptions(config))), _deviceUlid(std::move(deviceUlid)) {}

QCoro::Task<Json> FocusApi::request(std::string method, std::string path, std::optional<Json> body,
                                    platform::http::QueryParams query) {
    Request request(std::move(method), std::move(path));
    request.query = std::move(query);
    if (body) request.body = std::move(*body);
    // Passes copies of the members and is no coroutine itself, so nothing in the running call
    // points back to this object.
    return run(_session, _http, _deviceUlid, std::move(request));
}

}  // namespace hub
