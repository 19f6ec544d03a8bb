/*
 * Runs the embedded budget app inside a QML item and passes budget syncing between that app and
 * the hub. Once the item is complete, the hub is looked up, the app is built and started over the
 * hub's session, database and preferences, and a one-time wait for a swapped frame begins. That
 * frame sets _shown and calls budgetShown on the hub; the destructor closes the app and queues
 * budgetHidden. Without a hub at completion nothing is started.
 */
#include "hub/src/ui/qml/budget_host.h"

#include <QtQuick/QQuickWindow>

#include "budget/embed/budget_embed_controller.h"
#include "hub/src/apps/app_clients.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/qml/hub_scope.h"
#include "platform/async/detach.h"

namespace hub {

BudgetHost::BudgetHost(QQuickItem* parent) : QQuickItem(parent) {}

// The hub is sent budgetHidden whether or not a first frame ever led to budgetShown, so its
// handler cannot count on the pair.
BudgetHost::~BudgetHost() {
    disconnect(_firstFrame);
    if (_embedded) _embedded->close();
    // After the current tear-down: budget syncing goes back to the workspace.
    if (_hub) QMetaObject::invokeMethod(_hub.data(), "budgetHidden", Qt::QueuedConnection);
}

QObject* BudgetHost::controller() const { return _controller.data(); }

void BudgetHost::setController(QObject* controller) {
    // The cast gives null for an object of another type, so passing one clears the stored
    // controller.
    auto* typed = qobject_cast<budget::BudgetEmbedController*>(controller);
    if (_controller == typed) return;
    _controller = typed;
    if (_embedded) _embedded->setController(typed);
    emit controllerChanged();
}

void BudgetHost::componentComplete() {
    QQuickItem::componentComplete();
    _hub = HubScope::of(this);
    _start();
    _watchFirstFrame();
}

void BudgetHost::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // At completion the item may not be in a window yet; entering one later starts the wait then.
    if (change == ItemSceneChange && isComponentComplete()) _watchFirstFrame();
}

void BudgetHost::_start() {
    if (!_hub || _embedded) return;
    Hub* hub = _hub;
    // One token store and one client for the life of the host.
    _tokenStore = std::make_shared<HubBudgetTokenStore>(hub->session());
    _apiClient = std::make_shared<HubBudgetApiClient>(hub->session(), hub->config());
    budget::BudgetEmbedded::Params params;
    params.tokenStore = _tokenStore;
    params.apiClient = _apiClient;
    params.database = &hub->data().budgetDb();
    params.prefs = hub->budgetPrefs();
    params.receiptOutboxDir = hub->receiptOutboxDir().string();
    // The sign-out callback is held by the embedded app, so it watches the hub through a weak
    // pointer instead of keeping a raw one.
    QPointer<Hub> target(hub);
    params.onSignedOut = [target] {
        if (target) target->session().markNeedsSignIn(HubApp::budget);
    };
    params.controller = _controller;
    params.syncInterval = kSyncInterval;
    _embedded = std::make_unique<budget::BudgetEmbedded>(std::move(params));
    platform::async::detach(_embedded->start(), "budget pane start");
    emit paneChanged();
}

QObject* BudgetHost::pane() const { return _embedded.get(); }

void BudgetHost::_watchFirstFrame() {
    // The connection tests true while a wait is running, which keeps a second one from starting.
    // After a frame that found the item hidden it tests false again, so a later scene change can
    // wait anew.
    if (_shown || _firstFrame || !window()) return;
    QPointer<BudgetHost> self(this);
    // With a threaded render loop frameSwapped is emitted on the render thread; the queued
    // connection brings the handler to this object's thread.
    _firstFrame = connect(window(), &QQuickWindow::frameSwapped, this, [this] {
        disconnect(_firstFrame);
        // Only a host still in the window takes the syncing over.
        if (!_hub || !window() || !isVisible() || _shown) return;
        _shown = true;
        _hub->budgetShown();
        emit shownChanged();
    }, Qt::QueuedConnection);
    // An idle window swaps no frames, so a repaint is requested or the wait might not end.
    window()->update();
}

}  // namespace hub
