#pragma once
// The workspace's handle on the embedded notes app: it owns the app's scope for as long
// as a user is signed in, wires the workspace's services into it, starts the app once,
// mirrors the app's sync state for the workspace and stops everything at sign-out.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>

#include "platform/async/shared.h"
#endif

#include "notes/core/needs_sign_in_gate.h"
#include "notes/data/sync/sync_notifier.h"
#include "platform/http/interceptor.h"

namespace platform::prefs {
class Prefs;
}
namespace platform::connectivity {
class Connectivity;
}

namespace notes {

class ApiClient;
class AppDatabase;
class ReminderScheduler;
class Scope;
class TokenStore;

// Last in the embedded client's chain: a 401 that the client's own refresh did not cure
// tells the workspace once (outside the session endpoints); any answer re-arms the gate.
class DeadSessionInterceptor : public platform::http::Interceptor {
public:
    explicit DeadSessionInterceptor(std::shared_ptr<NeedsSignInGate> gate) : _gate(std::move(gate)) {}
    QCoro::Task<platform::http::Response> onResponse(platform::http::Response response) override;
    QCoro::Task<std::optional<platform::http::Response>> onError(platform::http::HttpError error) override;

    // The path before its first "?" ends with "/auth/login", "/auth/register",
    // "/auth/refresh" or "/auth/logout".
    static bool isSessionEndpoint(const std::string& path);

private:
    std::shared_ptr<NeedsSignInGate> _gate;
};

// What tests replace; the defaults are the product's.
struct NotesEmbedOptions {
    std::chrono::milliseconds syncInterval = std::chrono::seconds(60);
    std::shared_ptr<platform::connectivity::Connectivity> connectivity;
    std::shared_ptr<ReminderScheduler> reminderScheduler;
    // Whether the controller follows the application's foreground state itself.
    bool followApplicationState = true;
};

class NotesEmbedController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY signedInChanged)

public:
    using ApiClientFactory = std::function<std::shared_ptr<ApiClient>()>;

    using Options = NotesEmbedOptions;

    // Builds the scope; starts nothing.
    NotesEmbedController(ApiClientFactory apiClientFactory, std::shared_ptr<AppDatabase> database,
                         std::function<void()> onNeedsSignIn, platform::prefs::Prefs& preferences,
                         std::shared_ptr<TokenStore> tokenStore, Options options = {}, QObject* parent = nullptr);
    ~NotesEmbedController() override;

    // Restores the session, starts mirroring the sync state, keeps the reminders planned
    // and follows the foreground state; runs once, every call awaits the same run.
    QCoro::Task<> start();
    // One notes sync through the app (shared with a run in flight); the mirrored state after it.
    QCoro::Task<SyncState> syncNow();
    // After the user signed the notes account in again.
    QCoro::Task<> reconnected();
    // The reconnect card's button: always reaches the workspace.
    Q_INVOKABLE void requestSignIn();
    bool isSignedIn() const;
    // Qt::ApplicationActive is a return to the foreground.
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // Cancels every reminder notification of the app (signing out).
    QCoro::Task<> clearReminders();
    // Stores what the open editors have not stored yet (before the unsynced changes are
    // counted at sign-out); rethrows a save that failed.
    QCoro::Task<> storePendingEdits();
    // Stops the app; safe to call twice.
    void dispose();

    const SyncState& syncState() const { return _syncState; }
    Scope& container() { return *_container; }
    bool started() const { return _started.valid(); }
    bool disposed() const { return _disposed; }
    // Listeners and hooks held on the scope and the application (tests read them).
    std::size_t subscriptionCount() const { return _subscriptions.size(); }
    bool followsApplication() const { return static_cast<bool>(_lifecycle); }
    NeedsSignInGate& gate() { return *_gate; }

signals:
    void syncStateChanged();
    void signedInChanged();

private:
    QCoro::Task<> _start();
    // Restores the stored sign-in. False once the controller is gone or disposed; the last
    // restore to come back then disposes the scope it held.
    QCoro::Task<bool> _restore();
    void _setSyncState(SyncState state);

    std::function<void()> _onNeedsSignIn;
    std::shared_ptr<NeedsSignInGate> _gate;
    // Shared with a restore in flight, so disposal cannot pull the scope away under it.
    std::shared_ptr<Scope> _container;
    int _restores = 0;
    SyncState _syncState;
    std::vector<QMetaObject::Connection> _subscriptions;
    QMetaObject::Connection _lifecycle;
    platform::async::Shared<void> _started;
    bool _followApplication = true;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
