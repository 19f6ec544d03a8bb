#pragma once
// The engine operations and the four plugin registrations of the application library,
// looked up by name once it is loaded.

#include <windows.h>

#include "host/engine_operations.h"

namespace host::win32 {

struct EngineLibrary : EngineOperations {
    // Every operation and plugin found; false when any is missing.
    bool bind(HMODULE library);
};

}  // namespace host::win32
