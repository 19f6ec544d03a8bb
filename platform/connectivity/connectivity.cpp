#include "platform/connectivity/connectivity.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

namespace platform::connectivity {

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");

}  // namespace

std::optional<bool> onlineInState(unsigned networkManagerState) {
    // NMState: 0 unknown; 10 asleep, 20 disconnected, 30 disconnecting, 40 connecting;
    // 50 local, 60 site, 70 global. Local or site reach still lets a server on the same
    // network answer.
    if (networkManagerState >= 50) return true;
    if (networkManagerState >= 10) return false;
    return std::nullopt;
}

SystemConnectivity::SystemConnectivity(QObject* parent) : SystemConnectivity(QDBusConnection::systemBus(), parent) {}

SystemConnectivity::SystemConnectivity(QDBusConnection bus, QObject* parent) : Connectivity(parent) {
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, kService, QStringLiteral("StateChanged"), this, SLOT(_stateChanged(uint)));
    QDBusMessage get =
        QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), "Get");
    get << kService << QStringLiteral("State");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A change heard while the question was out is newer than its answer.
        if (reply.isError() || _heard) return;
        _set(onlineInState(reply.value().variant().toUInt()));
    });
}

void SystemConnectivity::_stateChanged(uint state) {
    _heard = true;
    _set(onlineInState(state));
}

void SystemConnectivity::_set(std::optional<bool> online) {
    if (online == _online) return;
    _online = online;
    Q_EMIT changed();
}

}  // namespace platform::connectivity
