/*
 * Hands EngineOperations::bind a lookup that resolves each requested name among the loaded
 * module's exports.
 */
#include "host/win32/engine_library.h"

namespace host::win32 {

bool EngineLibrary::bind(HMODULE library) {
    return EngineOperations::bind(
        [library](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); });
}

}  // namespace host::win32
