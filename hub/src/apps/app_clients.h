#pragma once
// The workspace's clients over its session: each takes its tokens from the SessionManager,
// which alone owns them.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QPointer>
#include <qcoro/qcorotask.h>

#include "budget/data/auth/token_store.h"
#include "budget/data/remote/api_client.h"
#include "hub/src/auth/session_manager.h"
#include "hub/src/config/hub_config.h"
#include "notes/data/auth/token_store.h"
#include "notes/data/remote/api_client.h"
#include "platform/http/http_client.h"
#include "platform/http/interceptor.h"
#include "platform/http/request.h"
#include "radar/core/api_client.h"
#include "radar/core/token_store.h"

namespace hub {

// The path before its first "?" ends in "/auth/login", "/auth/register", "/auth/refresh"
// or "/auth/logout".
bool _isAuthPath(const std::string& path);

// Asks the session for a token that is about to expire to be renewed before a request
// leaves, so the app's own interceptor, which runs next, finds a fresh one in its store.
// Plain, not queued: requests do not wait behind each other. Failures are swallowed;
// the request always goes on unchanged.
class ProactiveRefreshInterceptor : public platform::http::Interceptor {
public:
    ProactiveRefreshInterceptor(SessionManager& session, HubApp app) : _session(&session), _app(app) {}

    QCoro::Task<platform::http::RequestOutcome> onRequest(platform::http::Request request) override;

    HubApp app() const { return _app; }

private:
    QPointer<SessionManager> _session;
    HubApp _app;
};

// A client without options whose only interceptor is the proactive refresh: the app's
// ApiClient sets the options and appends its own interceptors behind it.
std::shared_ptr<platform::http::HttpClient> _appHttpClient(SessionManager& session, HubApp app);

// The apps' token stores over the session: they read its tokens and vault user, ignore
// written tokens (only the session writes tokens) and turn a clear into "needs sign-in".
// The budget store keeps a written user's 3-letter currency in the vault user.
class HubBudgetTokenStore : public budget::TokenStore {
public:
    explicit HubBudgetTokenStore(SessionManager& session) : _session(&session) {}
    QCoro::Task<std::optional<budget::StoredSession>> read() override;
    QCoro::Task<> write(budget::StoredSession session) override;
    QCoro::Task<> clear() override;

private:
    QPointer<SessionManager> _session;
};

class HubNotesTokenStore : public notes::TokenStore {
public:
    explicit HubNotesTokenStore(SessionManager& session) : _session(&session) {}
    QCoro::Task<std::optional<notes::StoredSession>> read() override;
    QCoro::Task<> write(notes::StoredSession session) override;
    QCoro::Task<> clear() override;

private:
    QPointer<SessionManager> _session;
};

class HubRadarTokenStore : public radar::TokenStore {
public:
    explicit HubRadarTokenStore(SessionManager& session) : _session(&session) {}
    QCoro::Task<std::optional<radar::StoredSession>> read() override;
    QCoro::Task<> write(radar::StoredSession session) override;
    QCoro::Task<> clear() override;

private:
    QPointer<SessionManager> _session;
};

// The apps' clients over the session: the API base of the config, tokens from the hub
// token store, and a refresh that asks the session instead of the server.
class HubBudgetApiClient : public budget::ApiClient {
public:
    HubBudgetApiClient(SessionManager& session, const HubConfig& config);
    // A fresh read of the store after the session renewed the tokens; none on any failure.
    QCoro::Task<std::optional<budget::StoredSession>> refreshSession() override;

private:
    QPointer<SessionManager> _session;
};

class HubNotesApiClient : public notes::ApiClient {
public:
    HubNotesApiClient(SessionManager& session, const HubConfig& config);
    QCoro::Task<std::optional<notes::StoredSession>> refreshSession() override;

private:
    QPointer<SessionManager> _session;
};

class HubRadarApiClient : public radar::ApiClient {
public:
    HubRadarApiClient(SessionManager& session, const HubConfig& config);
    QCoro::Task<std::optional<radar::StoredSession>> refreshSession() override;

private:
    QPointer<SessionManager> _session;
};

// A failed focus cloud request. `status` is absent when no answer came; `message` is
// shown to the user as it is.
class FocusApiException : public std::exception {
public:
    FocusApiException(std::optional<int> status, std::string message)
        : _status(status), _message(std::move(message)) {}

    const std::optional<int>& status() const noexcept { return _status; }
    const std::string& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::optional<int> _status;
    std::string _message;
};

// The focus cloud server's client: the focus bearer token of the session, this PC's
// device id in "X-Device-Ulid", one refresh and one replay after a 401.
class FocusApi {
public:
    // `deviceUlid` is the workspace's own device id ("device.ulid").
    FocusApi(SessionManager& session, const HubConfig& config, std::string deviceUlid);

    FocusApi(const FocusApi&) = delete;
    FocusApi& operator=(const FocusApi&) = delete;

    // `path` is relative to the focus API base. Answers the body when it is a JSON object,
    // else an empty object. Throws FocusApiException; SignInRequired (focus has no tokens,
    // or its refresh was refused) passes through unchanged.
    QCoro::Task<platform::http::Json> request(std::string method, std::string path,
                                              std::optional<platform::http::Json> body = std::nullopt,
                                              platform::http::QueryParams query = {});

    const std::string& deviceUlid() const { return _deviceUlid; }

private:
    QPointer<SessionManager> _session;
    std::shared_ptr<platform::http::HttpClient> _http;
    std::string _deviceUlid;
};

}  // namespace hub
