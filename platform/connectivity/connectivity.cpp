#include "platform/connectivity/connectivity.h"

#include <QtNetwork/QNetworkInformation>

namespace platform::connectivity {

SystemConnectivity::SystemConnectivity(QObject* parent) : Connectivity(parent) {
    // The instance is process-wide and owned by Qt once loaded.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    auto* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) return;
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { _read(); });
    _read();
}

void SystemConnectivity::_read() {
    const auto* info = QNetworkInformation::instance();
    std::optional<bool> now;
    switch (info ? info->reachability() : QNetworkInformation::Reachability::Unknown) {
    case QNetworkInformation::Reachability::Unknown: break;
    case QNetworkInformation::Reachability::Disconnected: now = false; break;
    // Local or site reach still lets a server on the same network answer.
    default: now = true; break;
    }
    if (now == _online) return;
    _online = now;
    Q_EMIT changed();
}

}  // namespace platform::connectivity
