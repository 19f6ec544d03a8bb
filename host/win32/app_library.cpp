/*
 * Finds the program's folder, loads the application DLL from below it and converts the command
 * line; a failure comes back as an empty or null value, and loadAppLibrary() turns an empty folder
 * into null.
 */
#include "host/win32/app_library.h"

#include <shellapi.h>

#include "host/host_rules.h"

namespace host::win32 {

std::wstring executableDir() {
    // Long paths need more than MAX_PATH: grow until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A name cut to fit returns n equal to the buffer size, so only a smaller n is a whole
        // path.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            const auto slash = path.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        // Doubling from 260 ends at 33280, the last size tried.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

HMODULE loadAppLibrary(const std::wstring& exeDir) {
    // Without a folder the path would be `\data\app.dll`, on the current drive's root.
    if (exeDir.empty()) return nullptr;
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    const std::wstring data = exeDir + L"\\data";
    AddDllDirectory(data.c_str());
    const std::wstring library = data + L"\\app.dll";
    return LoadLibraryExW(library.c_str(), nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

std::vector<std::string> entrypointArguments() {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split) return {};
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(host::toUtf8(reinterpret_cast<const char16_t*>(split[i])));
    // The strings share one block, freed once after copying.
    LocalFree(split);
    return args;
}

}  // namespace host::win32
