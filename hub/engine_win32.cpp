#include "hub/engine_win32.h"

#include <windows.h>

#include <cstdio>

namespace hub::engine_win32 {

unsigned monitorDpi(void* monitor) {
    // shcore.dll is there from Windows 8.1 on; loaded once, kept for the run.
    using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const Fn getDpiForMonitor = [] {
        HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return shcore ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    constexpr int kEffectiveDpi = 0;
    UINT x = 0, y = 0;
    if (monitor && getDpiForMonitor &&
        SUCCEEDED(getDpiForMonitor(static_cast<HMONITOR>(monitor), kEffectiveDpi, &x, &y)) && x > 0)
        return x;
    return 96;
}

void resyncOutput() {
    // A stream that cannot be reopened keeps writing where it did.
    (void)std::freopen("CONOUT$", "w", stdout);
    (void)std::freopen("CONOUT$", "w", stderr);
}

bool endsSession(unsigned message, std::uintptr_t wparam) { return message == WM_ENDSESSION && wparam != 0; }

bool handleMessage(void*, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t*) {
    // Qt's view is a window of its own and gets its input, focus, paint and DPI messages
    // itself; the host's frame handles the rest. Nothing on the top level is the engine's.
    return false;
}

}  // namespace hub::engine_win32
