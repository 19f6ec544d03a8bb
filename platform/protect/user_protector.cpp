/*
 * Picks the data protector at compile time; each call builds a new one, and the key-file kind
 * starts without its key loaded.
 */
#include "platform/protect/user_protector.h"

#ifdef _WIN32
#include "platform/win32/dpapi.h"
#else
#include "platform/protect/sodium_protector.h"
#endif

namespace platform::protect {

std::shared_ptr<DataProtector> userProtector() {
#ifdef _WIN32
    return std::make_shared<win32::Dpapi>();
#else
    return std::make_shared<SodiumProtector>(SodiumProtector::defaultKeyFile());
#endif
}

}  // namespace platform::protect
