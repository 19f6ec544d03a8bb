#pragma once
// This PC as the focus server sees it at login.

#include <string>

namespace hub {

// The workspace's version, sent as "app_version".
inline constexpr const char* kAppVersion = ZAVRIK_APP_VERSION;

struct DeviceInfo {
    std::string name;  // "COMPUTERNAME", else "Windows PC"
    std::string ulid;  // the workspace device id ("device.ulid")
    std::string os;    // "Windows"
    std::string appVersion;

    static DeviceInfo forThisPc(std::string deviceUlid);

    bool operator==(const DeviceInfo&) const = default;
};

}  // namespace hub
