/*
 * Reads each identifier from the settings and makes a new one only when it is absent or of the
 * wrong length, so later starts get the same pair back.
 */
#include "hub/src/platform/device_ids.h"

#include "notes/core/ulid.h"

namespace hub {

std::string ensureIdentifier(KvStore& settings, const std::string& key) {
    if (auto stored = settings.getString(key); stored && stored->size() == 26) return *stored;
    std::string made = notes::newUlid();
    settings.set(key, made);
    return made;
}

DeviceIds ensureDeviceIds(KvStore& settings) {
    DeviceIds ids;
    ids.device = ensureIdentifier(settings, kDeviceUlidKey);
    ids.service = ensureIdentifier(settings, kServiceDeviceUlidKey);
    return ids;
}

}  // namespace hub
