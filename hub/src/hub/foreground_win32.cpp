/*
 * Looks up the server process of a pipe and grants it the foreground; either call failing gives 0.
 */
#ifdef _WIN32

#include "hub/src/hub/foreground_win32.h"

#include <windows.h>

namespace hub::win32 {

unsigned long allowPipeServerToComeForward(std::intptr_t pipe) {
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(pipe), &server) || !server) return 0;
    return AllowSetForegroundWindow(server) ? server : 0;
}

}  // namespace hub::win32

#endif
