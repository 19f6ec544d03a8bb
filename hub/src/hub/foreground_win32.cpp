#ifdef _WIN32

#include "hub/src/hub/foreground_win32.h"

#include <windows.h>

namespace hub::win32 {

void allowPipeServerToComeForward(std::intptr_t pipe) {
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(pipe), &server)) AllowSetForegroundWindow(server);
}

}  // namespace hub::win32

#endif
