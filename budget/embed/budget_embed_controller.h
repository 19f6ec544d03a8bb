#pragma once
// The budget app inside the workspace. The controller is the workspace's long-lived
// handle on the app: it mirrors the sync state of the open pane, asks it to sync or to
// pick up a renewed sign-in, and is disposed at sign-out. BudgetEmbedded is the pane's
// start and close: each opening builds a fresh scope over what the workspace hands in.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "budget/app/scope.h"
#include "budget/app/sync.h"
#include "platform/http/interceptor.h"

namespace budget {

// Last in the workspace client's chain while a pane is open: a 401 outside "/auth/" that
// the client's refresh did not cure is reported as an expired session.
class DeadSessionInterceptor : public platform::http::Interceptor {
public:
    explicit DeadSessionInterceptor(std::function<void()> onSessionExpired)
        : _onSessionExpired(std::move(onSessionExpired)) {}
    QCoro::Task<std::optional<platform::http::Response>> onError(platform::http::HttpError error) override;

private:
    std::function<void()> _onSessionExpired;
};

class BudgetEmbedController : public QObject {
    Q_OBJECT

public:
    explicit BudgetEmbedController(QObject* parent = nullptr);
    ~BudgetEmbedController() override;

    // The open pane's sync state, or the last one a pane left.
    const SyncState& syncState() const { return _syncState; }
    void setSyncState(SyncState state);
    // The open pane's scope; null while no pane is open.
    Scope* container() const { return _container; }

    // With a pane: its sync run; without: nothing.
    QCoro::Task<> syncNow();
    // With a pane: clears the expired mark, restores the session, then syncs.
    QCoro::Task<> reconnect();
    // With a pane: cancels its run in flight and waits for it (before the data goes).
    QCoro::Task<> cancelSync();
    void dispose();
    bool disposed() const { return _disposed; }

    // The pane's calls.
    void _attach(Scope* scope);
    // Only when `scope` is still the attached one: a newer pane may have attached its own.
    void _detach(Scope* scope);

signals:
    void syncStateChanged();

private:
    SyncState _syncState;
    Scope* _container = nullptr;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The pane's non-visual half: built when the pane is first shown, closed with it.
class BudgetEmbedded : public QObject {
    Q_OBJECT

public:
    struct Params {
        std::shared_ptr<TokenStore> tokenStore;
        std::shared_ptr<ApiClient> apiClient;
        AppDatabase* database = nullptr;
        std::shared_ptr<BudgetPrefs> prefs;
        std::string receiptOutboxDir;
        std::function<void()> onSignedOut;
        QPointer<BudgetEmbedController> controller;
        std::chrono::milliseconds syncInterval = std::chrono::seconds(300);
        // What tests shorten or replace in the scope.
        Scope::Options options;
    };

    explicit BudgetEmbedded(Params params, QObject* parent = nullptr);
    ~BudgetEmbedded() override;

    // Builds the scope, attaches the controller, mirrors the sync state and restores the
    // session; tells the host at once when that finds no session.
    QCoro::Task<> start();
    // Another controller takes over this pane's scope.
    void setController(BudgetEmbedController* controller);
    void setOnSignedOut(std::function<void()> onSignedOut);
    // Stops mirroring, detaches the controller and disposes the scope (which removes
    // the interceptor from the workspace client).
    void close();

    Scope* scope() const { return _scope.get(); }

private:
    Params _params;
    std::shared_ptr<Scope> _scope;
    QMetaObject::Connection _subscription;
    bool _closed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace budget
