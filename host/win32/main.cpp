// The Windows host: prepares the process, starts the engine on the application library
// in `data` inside one top-level window, and runs the message loop until it closes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>

#include "host/host_rules.h"
#include "host/win32/app_library.h"
#include "host/win32/engine_host_window.h"

namespace {

host::win32::EngineLibrary engineLibrary;

// A debugged program started without a console gets its own, with stdout and stderr on it.
void openDebugConsole() {
    if (!AllocConsole()) return;
    if (!std::freopen("CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    if (engineLibrary.resyncOutput) engineLibrary.resyncOutput();
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // The application library comes first: without it there is no engine to start.
    HMODULE library = host::win32::loadAppLibrary(host::win32::executableDir());
    if (!library || !engineLibrary.bind(library)) return 1;

    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    if (host::shouldOpenDebugConsole(attached, IsDebuggerPresent() != 0)) openDebugConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    host::win32::EngineProject project{L"data\\assets", L"data\\app.dll", host::win32::entrypointArguments()};
    host::win32::EngineHostWindow window(engineLibrary, std::move(project));
    if (!window.create(L"Zavrik Workspace", {10, 10}, {1280, 720})) {
        // A run on the same data folder was asked to show itself: not a failure.
        return window.tookOver() ? 0 : 1;
    }
    window.setQuitWhenClosed(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return 0;
}
