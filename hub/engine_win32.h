#pragma once
// The Windows-only pieces of the engine operations, free of Qt so that the mingw-w64
// syntax check covers them.

#include <cstdint>

namespace hub::engine_win32 {

// The DPI of a monitor (HMONITOR) from the shell's per-monitor answer; 96 where the
// system has none.
unsigned monitorDpi(void* monitor);

// Points this library's C streams at a console the host opened after start: the host and
// this library may each have their own C runtime.
void resyncOutput();

// Whether `message` tells that the session ends now (the process goes once it is answered).
bool endsSession(unsigned message, std::uintptr_t wparam);

// Whether the engine claims a top-level message before the host's own handling.
bool handleMessage(void* window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam,
                   std::intptr_t* result);

}  // namespace hub::engine_win32
