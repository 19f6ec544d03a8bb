/*
 * Boils the updater's state down to one cached flag for QML. setHub hands the hub's updater to
 * setUpdater, whose handler compares ready() with the cached value and emits readyChanged only
 * when the two differ.
 */
#include "hub/src/ui/qml/update_pill_model.h"

#include <exception>

#include <QtCore/QDebug>

#include "hub/src/hub/qml/hub.h"
#include "hub/src/update/updater.h"

namespace hub {

UpdatePillModel::UpdatePillModel(QObject* parent) : QObject(parent) {}

void UpdatePillModel::setHub(Hub* hub) {
    if (_hub == hub) return;
    _hub = hub;
    setUpdater(hub ? &hub->updater() : nullptr);
    emit hubChanged();
}

void UpdatePillModel::setUpdater(Updater* updater) {
    if (_updater == updater) return;
    if (_updater) disconnect(_updater, nullptr, this, nullptr);
    _updater = updater;
    const auto follow = [this] {
        const bool ready = this->ready();
        if (ready == _ready) return;
        _ready = ready;
        emit readyChanged();
    };
    if (_updater) connect(_updater, &Updater::changed, this, follow);
    // Runs once right away: the new updater may already be staged, or a null one may have replaced
    // a staged one, and no signal would tell of either.
    follow();
}

bool UpdatePillModel::ready() const { return _updater && _updater->state() == UpdateState::Ready; }

void UpdatePillModel::install() {
    if (!_updater) return;
    try {
        _updater->installAndRestart();
    } catch (const std::exception& error) {
        qWarning("The installer could not be started: %s", error.what());
    }
}

}  // namespace hub
