/*
 * Builds the login description from the environment, the given identifier and fixed texts; an
 * unset or empty computer name gives the fallback.
 */
#include "hub/src/platform/device_info.h"

#include <QtCore/QtGlobal>

namespace hub {

DeviceInfo DeviceInfo::forThisPc(std::string deviceUlid) {
    const QString computer = qEnvironmentVariable("COMPUTERNAME");
    return {computer.isEmpty() ? std::string("Windows PC") : computer.toStdString(), std::move(deviceUlid),
            "Windows", kAppVersion};
}

}  // namespace hub
