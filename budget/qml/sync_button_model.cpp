/*
 * Derives the look of the sync button from the sync state of the app's current scope and the
 * clock. Nothing is cached: each getter computes the whole look again, and changed() tells
 * bindings to read it. A pane change moves the subscription to the scope then current.
 */
#include "budget/qml/sync_button_model.h"

#include "budget/app/scope.h"
#include "budget/widgets/sync_status.h"

namespace budget {

SyncButtonModel::SyncButtonModel(QObject* parent)
    : QObject(parent),
      _now([] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }) {}

void SyncButtonModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    if (_app) disconnect(_app, nullptr, this, nullptr);
    _app = app;
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &SyncButtonModel::_connect);
    _connect();
}

// `now` must be callable, since _look() calls it without a check.
void SyncButtonModel::setClock(std::function<TimePoint()> now, const date::time_zone* zone) {
    _now = std::move(now);
    _zone = zone;
    emit changed();
}

void SyncButtonModel::_connect() {
    // Dropped first, so repeated pane changes do not pile up connections.
    disconnect(_sync);
    Scope* scope = _app ? _app->scope() : nullptr;
    if (scope && !scope->disposed()) _sync = connect(&scope->sync(), &SyncNotifier::changed, this, &SyncButtonModel::changed);
    emit changed();
}

kit::SyncButtonLook SyncButtonModel::_look() const {
    Scope* scope = _app ? _app->scope() : nullptr;
    // Without a usable scope, the look comes from a default SyncState.
    const SyncState state = scope && !scope->disposed() ? scope->sync().state() : SyncState{};
    return syncButtonLook(state, _now(), _zone);
}

QString SyncButtonModel::icon() const { return QString::fromStdString(_look().icon); }
QString SyncButtonModel::colour() const { return QString::fromStdString(_look().colour); }
QString SyncButtonModel::tooltip() const { return QString::fromStdString(_look().tooltip); }
bool SyncButtonModel::enabled() const { return _look().enabled; }
int SyncButtonModel::badge() const { return static_cast<int>(_look().badge); }

void SyncButtonModel::syncNow() {
    // Checks enabled() itself, so a call made while the button is disabled does nothing.
    if (_app && enabled()) _app->syncNow();
}

}  // namespace budget
