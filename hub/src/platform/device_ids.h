#pragma once
// The two identifiers of this installation, kept in the settings.

#include <string>

#include "hub/src/storage/kv_store.h"

namespace hub {

inline constexpr const char* kDeviceUlidKey = "device.ulid";
inline constexpr const char* kServiceDeviceUlidKey = "device.serviceUlid";

// The text under `key` when it is exactly 26 characters long; otherwise a new identifier,
// stored under `key` at once (the settings file is written) and returned.
std::string ensureIdentifier(KvStore& settings, const std::string& key);

struct DeviceIds {
    std::string device;   // "device.ulid": focus login and focus cloud requests
    std::string service;  // "device.serviceUlid": the local focus service's own sign-in
};

// Both identifiers, the device one made and written first.
DeviceIds ensureDeviceIds(KvStore& settings);

}  // namespace hub
