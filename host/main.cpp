// Host launcher: loads the application library from the data folder beside the
// executable and hands it the command line without the program path.
#include <cstdio>
#include <string>

#include "hub/app_entry.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace {

std::string executableDir() {
#if defined(_WIN32)
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string path(buffer, n);
    return path.substr(0, path.find_last_of("\\/"));
#else
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
#endif
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    const std::string library = executableDir() + "\\data\\app.dll";
    HMODULE handle = LoadLibraryA(library.c_str());
    if (!handle) {
        std::fprintf(stderr, "zavrik_workspace: cannot load the application library %s\n", library.c_str());
        return 1;
    }
    auto entry = reinterpret_cast<ZavrikAppRunFn>(GetProcAddress(handle, ZAVRIK_APP_ENTRY_NAME));
#else
    const std::string library = executableDir() + "/data/libapp.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "zavrik_workspace: cannot load the application library %s: %s\n", library.c_str(),
                     dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<ZavrikAppRunFn>(dlsym(handle, ZAVRIK_APP_ENTRY_NAME));
#endif
    if (!entry) {
        std::fprintf(stderr, "zavrik_workspace: the application library %s has no entry %s\n", library.c_str(),
                     ZAVRIK_APP_ENTRY_NAME);
        return 1;
    }
    return entry(argc - 1, argv + 1);
}
