#pragma once
// Finding and loading the application library on Windows: wide paths throughout, so an
// install folder outside the ANSI code page works, and a search order without the
// current folder, so a DLL planted there never runs inside the program.

#include <windows.h>

#include <string>
#include <vector>

namespace host::win32 {

// The folder of the running executable, without a trailing separator; empty on failure.
std::wstring executableDir();

// Restricts the process's DLL search to the system folders, the executable's folder and
// its `data` folder, then loads `data\app.dll` by its full path. Null on failure.
HMODULE loadAppLibrary(const std::wstring& exeDir);

// The process's arguments without the program path, as UTF-8 in order; one that is not
// valid UTF-16 becomes "" in its place. None when the command line cannot be split.
std::vector<std::string> entrypointArguments();

}  // namespace host::win32
