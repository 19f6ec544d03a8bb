/*
 * Presents two embedded controllers to the sync coordinator through one interface, turning each
 * one's own state into the shared type. The adapters hold their controller weakly: once it is
 * destroyed, listening gives an empty connection, the state reads as the default one and a sync
 * request completes at once.
 */
#include "hub/src/sync/embedded_syncs.h"

namespace hub {

namespace {

// One template serves both apps because their states use the same field names. The status crosses
// as a number, so 1 becomes syncing and 3 becomes error: reordering an app's own enum changes what
// is shown here.
template <class State>
AppSyncState mapped(const State& state) {
    AppSyncState out;
    out.status = statusAt(static_cast<int>(state.status));
    out.lastSyncedAt = state.lastSyncedAt;
    out.pending = state.pending;
    out.rejected = state.rejected;
    out.message = state.message;
    out.unshown = state.unshown;
    return out;
}

}  // namespace

QMetaObject::Connection NotesSync::listen(QObject* context, std::function<void()> listener) {
    if (!_controller) return {};
    return QObject::connect(_controller.data(), &notes::NotesEmbedController::syncStateChanged, context,
                            std::move(listener));
}

AppSyncState NotesSync::current() const { return _controller ? mapped(_controller->syncState()) : AppSyncState{}; }

QCoro::Task<> NotesSync::syncNow() {
    QPointer<notes::NotesEmbedController> controller = _controller;
    if (controller) co_await controller->syncNow();
}

QMetaObject::Connection BudgetSync::listen(QObject* context, std::function<void()> listener) {
    if (!_controller) return {};
    return QObject::connect(_controller.data(), &budget::BudgetEmbedController::syncStateChanged, context,
                            std::move(listener));
}

AppSyncState BudgetSync::current() const { return _controller ? mapped(_controller->syncState()) : AppSyncState{}; }

QCoro::Task<> BudgetSync::syncNow() {
    QPointer<budget::BudgetEmbedController> controller = _controller;
    if (controller) co_await controller->syncNow();
}

}  // namespace hub
