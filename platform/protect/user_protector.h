#pragma once
// The data protector bound to the current user: the system's on Windows, the key-file
// stand-in elsewhere.

#include <memory>

#include "platform/protect/data_protector.h"

namespace platform::protect {

std::shared_ptr<DataProtector> userProtector();

}  // namespace platform::protect
