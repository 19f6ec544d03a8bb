/*
 * Connects one open budget pane to a longer-lived controller. Starting the pane builds a scope,
 * hooks session expiry into the shared HTTP client, attaches the controller, and then awaits the
 * session restore. Closing undoes this in reverse: mirroring stops, the controller lets go, and
 * the scope is disposed. The controller only borrows the scope pointer, so detaching must come
 * before disposal. Coroutines here can outlive their object, which is why shared flags are checked
 * after a suspension.
 */
#include "budget/embed/budget_embed_controller.h"

#include <algorithm>

#include "budget/data/remote/api_client.h"

namespace budget {

QCoro::Task<std::optional<platform::http::Response>> DeadSessionInterceptor::onError(platform::http::HttpError error) {
    // A 401 from a path containing "/auth/" is not reported, nor is any other status.
    if (error.status() == 401 && error.request().path.find("/auth/") == std::string::npos && _onSessionExpired) {
        _onSessionExpired();
    }
    // Nothing is answered in place of the failed request; this handler only reports.
    co_return std::nullopt;
}

BudgetEmbedController::BudgetEmbedController(QObject* parent) : QObject(parent) {}

BudgetEmbedController::~BudgetEmbedController() {
    *_alive = false;
    dispose();
}

// After disposal a late update is dropped, so the last mirrored state stays readable.
void BudgetEmbedController::setSyncState(SyncState state) {
    if (_disposed) return;
    _syncState = std::move(state);
    emit syncStateChanged();
}

QCoro::Task<> BudgetEmbedController::syncNow() {
    if (_disposed || !_container || _container->disposed()) co_return;
    co_await _container->sync().syncNow();
}

QCoro::Task<> BudgetEmbedController::reconnect() {
    if (_disposed || !_container || _container->disposed()) co_return;
    // The coroutine keeps its own reference to the flag, so it can still be read if the controller
    // is destroyed during the await.
    auto alive = _alive;
    QPointer<SyncNotifier> sync(&_container->sync());
    co_await _container->auth().reconnect();
    // The flag must be tested first, because reading _disposed touches the controller itself. The
    // QPointer turns null if the notifier was destroyed meanwhile.
    if (!*alive || _disposed || !sync) co_return;
    co_await sync->syncNow();
}

QCoro::Task<> BudgetEmbedController::cancelSync() {
    if (!_container || _container->disposed()) co_return;
    QPointer<SyncNotifier> sync(&_container->sync());
    if (sync) co_await sync->stop();
}

void BudgetEmbedController::dispose() {
    if (_disposed) return;
    _disposed = true;
    // Only the borrowed pointer is dropped; the pane owns the scope and disposes it.
    _container = nullptr;
}

void BudgetEmbedController::_attach(Scope* scope) {
    if (!_disposed) _container = scope;
}

void BudgetEmbedController::_detach(Scope* scope) {
    if (_container == scope) _container = nullptr;
}

BudgetEmbedded::BudgetEmbedded(Params params, QObject* parent) : QObject(parent), _params(std::move(params)) {}

BudgetEmbedded::~BudgetEmbedded() {
    close();
    *_alive = false;
}

QCoro::Task<> BudgetEmbedded::start() {
    // A pane starts once: close() keeps _scope set, so neither a running nor a closed pane can be
    // started again.
    if (_scope || _closed) co_return;
    auto alive = _alive;

    EmbedConfig config;
    config.embedded = true;
    config.receiptOutboxDir = _params.receiptOutboxDir;
    // Read when called: the pane's callback may have been replaced since.
    config.onSessionExpired = [this, alive] {
        if (*alive && _params.onSignedOut) _params.onSignedOut();
    };
    config.syncInterval = _params.syncInterval;
    config.hostOwnsTheme = true;

    Scope::Overrides overrides;
    overrides.embedConfig = config;
    overrides.database = _params.database;
    overrides.budgetPrefs = _params.prefs;
    overrides.tokenStore = _params.tokenStore;
    overrides.apiClient = _params.apiClient;
    _scope = std::make_shared<Scope>(std::move(overrides), _params.options);

    if (_params.apiClient) {
        // Appended for the scope's life and removed by identity with it.
        auto scopeAlive = std::make_shared<bool>(true);
        Scope* scope = _scope.get();
        // The client's chain holds this callback, so it captures a raw scope pointer with a flag
        // instead of sharing ownership of the scope.
        auto interceptor = std::make_shared<DeadSessionInterceptor>([scope, scopeAlive] {
            if (*scopeAlive) scope->auth().sessionExpired();
        });
        auto client = _params.apiClient;
        client->http().addInterceptor(interceptor);
        // Clearing the flag before the removal silences an interceptor that a running request may
        // still hold.
        _scope->addDisposer([client, interceptor, scopeAlive] {
            *scopeAlive = false;
            auto& chain = client->http().interceptors();
            chain.erase(std::remove(chain.begin(), chain.end(), interceptor), chain.end());
        });
    }

    if (_params.controller) _params.controller->_attach(_scope.get());
    SyncNotifier& sync = _scope->sync();
    _subscription = connect(&sync, &SyncNotifier::changed, this, [this, &sync] {
        if (_params.controller) _params.controller->setSyncState(sync.state());
    });
    // The signal reports later changes only, so the present state is pushed once by hand.
    if (_params.controller) _params.controller->setSyncState(sync.state());

    // This local reference keeps the scope object valid through the await, even if the pane is
    // destroyed.
    auto scope = _scope;
    co_await scope->auth().restore();
    if (!*alive || _closed || scope->disposed()) co_return;
    if (!scope->auth().signedIn() && _params.onSignedOut) _params.onSignedOut();
}

void BudgetEmbedded::setController(BudgetEmbedController* controller) {
    if (_params.controller == controller) return;
    if (_params.controller && _scope) _params.controller->_detach(_scope.get());
    _params.controller = controller;
    // Before start() the controller is only stored; start() attaches it then.
    if (controller && _scope && !_closed) {
        controller->_attach(_scope.get());
        controller->setSyncState(_scope->sync().state());
    }
}

void BudgetEmbedded::setOnSignedOut(std::function<void()> onSignedOut) { _params.onSignedOut = std::move(onSignedOut); }

void BudgetEmbedded::close() {
    if (_closed) return;
    _closed = true;
    // Disconnecting first keeps state changes during disposal from reaching the controller.
    disconnect(_subscription);
    if (!_scope) return;
    if (_params.controller) _params.controller->_detach(_scope.get());
    _scope->dispose();
}

}  // namespace budget
