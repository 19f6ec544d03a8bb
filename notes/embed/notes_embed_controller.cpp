/*
 * Runs the embedded notes app for its host: it builds the scope, restores the sign-in, mirrors the
 * sync state and shuts the scope down. The constructor puts one sign-in gate behind both the embed
 * settings and an interceptor on each API client, so their calls for a sign-in meet in one place.
 * start connects the signals after a successful restore, and dispose cuts them again. Coroutines
 * can resume after the controller has stopped or been destroyed: _disposed marks the first, the
 * shared _alive flag the second, and _alive has to be read before members are touched.
 */
#include "notes/embed/notes_embed_controller.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>

#include "notes/data/app_database.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/reminders/reminder_coordinator.h"
#include "notes/data/remote/api_client.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/connectivity/connectivity.h"

namespace notes {

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool DeadSessionInterceptor::isSessionEndpoint(const std::string& path) {
    // Without a "?" find gives npos and substr keeps the whole path. "/v1/auth/login?x=1" becomes
    // "/v1/auth/login" and matches.
    const std::string bare = path.substr(0, path.find('?'));
    for (const char* tail : {"/auth/login", "/auth/register", "/auth/refresh", "/auth/logout"}) {
        if (endsWith(bare, tail)) return true;
    }
    return false;
}

QCoro::Task<platform::http::Response> DeadSessionInterceptor::onResponse(platform::http::Response response) {
    _gate->reset();
    co_return response;
}

QCoro::Task<std::optional<platform::http::Response>> DeadSessionInterceptor::onError(platform::http::HttpError error) {
    // A 401 from a session endpoint, such as a login with a wrong password, is an answer to that
    // request and does not mean that a running session ended.
    if (error.status() == 401 && !isSessionEndpoint(error.request().path)) _gate->fire();
    co_return std::nullopt;
}

NotesEmbedController::NotesEmbedController(ApiClientFactory apiClientFactory, std::shared_ptr<AppDatabase> database,
                                           std::function<void()> onNeedsSignIn, platform::prefs::Prefs& preferences,
                                           std::shared_ptr<TokenStore> tokenStore, Options options, QObject* parent)
    : QObject(parent),
      _onNeedsSignIn(std::move(onNeedsSignIn)),
      _gate(std::make_shared<NeedsSignInGate>(_onNeedsSignIn)),
      _followApplication(options.followApplicationState) {
    Scope::Inputs inputs;
    // The callbacks hold the gate and not the controller, because a restore in flight can keep the
    // scope alive after the controller is gone.
    inputs.embedConfig = EmbedConfig{"notes.", [gate = _gate] { gate->fire(); }, options.syncInterval};
    inputs.preferences = &preferences;
    inputs.database = std::move(database);
    inputs.tokenStore = std::move(tokenStore);
    inputs.apiClientFactory = [factory = std::move(apiClientFactory), gate = _gate] {
        auto client = factory();
        // Added after the factory has set the client up, so it follows the interceptors the
        // factory installed.
        client->http().addInterceptor(std::make_shared<DeadSessionInterceptor>(gate));
        return client;
    };
    inputs.connectivity = std::move(options.connectivity);
    inputs.reminderScheduler = std::move(options.reminderScheduler);
    _container = std::make_shared<Scope>(std::move(inputs));
}

NotesEmbedController::~NotesEmbedController() {
    dispose();
    *_alive = false;
}

QCoro::Task<> NotesEmbedController::start() {
    // The first call stores the run; later calls find it valid and wait for it instead of
    // connecting the signals twice.
    if (!_started.valid()) _started = platform::async::Shared<void>(_start());
    // A local copy, so the wait does not depend on a member of a controller that may be destroyed
    // meanwhile.
    auto started = _started;
    co_await started.get();
}

QCoro::Task<bool> NotesEmbedController::_restore() {
    // Both are copied into the coroutine before it suspends; afterwards the controller may no
    // longer exist to read them from.
    auto alive = _alive;
    auto container = _container;
    ++_restores;
    co_await container->auth().restore();
    if (!*alive) co_return false;
    --_restores;
    if (_disposed) {
        // Disposal waited for the restore to let go of the scope.
        if (_restores == 0) container->dispose();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> NotesEmbedController::_start() {
    // Awaited on its own line: GCC 12 mishandles a co_await inside an if condition.
    const bool restored = co_await _restore();
    if (!restored) co_return;
    auto container = _container;
    emit signedInChanged();
    SyncNotifier& sync = container->sync();
    _subscriptions.push_back(connect(&sync, &SyncNotifier::changed, this, [this, &sync] { _setSyncState(sync.state()); }));
    // Taken once by hand, since the connection reports later changes but not the state already
    // reached.
    _setSyncState(sync.state());
    // Made now and kept for the scope's life: reminders are planned even with no
    // reminders screen open.
    container->reminderCoordinator();
    _subscriptions.push_back(connect(&container->auth(), &AuthNotifier::changed, this,
                                     [this](const AuthState&) { emit signedInChanged(); }));
    if (_followApplication) {
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            _lifecycle = connect(app, &QGuiApplication::applicationStateChanged, this,
                                 &NotesEmbedController::didChangeAppLifecycleState);
        }
    }
    if (isSignedIn()) {
        // Detached, so start completes without waiting for the network.
        platform::async::detach(syncNow(), "notes sync after start");
    } else {
        _gate->fire();
    }
}

QCoro::Task<SyncState> NotesEmbedController::syncNow() {
    auto alive = _alive;
    if (_disposed) co_return _syncState;
    co_await _container->sync().syncNow();
    // The controller was destroyed during the sync, so its mirrored state can't be read and a
    // default one is returned. After a mere dispose the last mirrored state is returned.
    if (!*alive) co_return SyncState{};
    co_return _syncState;
}

QCoro::Task<> NotesEmbedController::reconnected() {
    if (_disposed) co_return;
    // Re-armed before the restore, so that a session that fails again during it can be reported.
    _gate->reset();
    // Awaited on its own line: GCC 12 mishandles a co_await inside an if condition.
    const bool restored = co_await _restore();
    if (!restored) co_return;
    if (isSignedIn()) co_await syncNow();
}

void NotesEmbedController::requestSignIn() {
    // Goes past the gate, which may already have fired and would then swallow the press.
    if (_onNeedsSignIn) _onNeedsSignIn();
}

bool NotesEmbedController::isSignedIn() const {
    // The order matters: the sign-in state is asked for after both checks that the scope is still
    // in use.
    return !_disposed && !_container->isDisposed() && _container->auth().isSignedIn();
}

void NotesEmbedController::didChangeAppLifecycleState(Qt::ApplicationState state) {
    // Becoming active before start has been called does nothing; start runs its own first sync.
    if (state != Qt::ApplicationActive || !_started.valid() || _disposed) return;
    platform::async::detach(syncNow(), "notes sync on resume");
}

QCoro::Task<> NotesEmbedController::clearReminders() {
    if (_disposed) co_return;
    co_await _container->clearReminders();
}

QCoro::Task<> NotesEmbedController::storePendingEdits() {
    if (_disposed) co_return;
    // Held: the editors' saves finish over this scope even if the controller goes meanwhile.
    auto container = _container;
    co_await container->pendingEdits().storeAll();
}

void NotesEmbedController::dispose() {
    if (_disposed) return;
    // Set first, so a nested call returns at once and _setSyncState ignores late changes. The
    // connections go before the scope, so its shutdown sends no signals through them.
    _disposed = true;
    disconnect(_lifecycle);
    _lifecycle = {};
    for (auto& subscription : _subscriptions) disconnect(subscription);
    _subscriptions.clear();
    // A restore still running holds the scope; it disposes it when it comes back.
    if (_restores == 0) _container->dispose();
}

void NotesEmbedController::_setSyncState(SyncState state) {
    if (_disposed) return;
    _syncState = std::move(state);
    emit syncStateChanged();
}

}  // namespace notes
