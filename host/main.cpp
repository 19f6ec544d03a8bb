// Host launcher: loads the application library from the data folder beside the
// executable and hands it the command line without the program path.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_rules.h"
#include "hub/app_entry.h"

#if defined(_WIN32)
#include "host/win32/app_library.h"
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace {

#if !defined(_WIN32)
// Folder of the running executable, taken from the link the kernel keeps, so the working directory
// does not matter. When the link cannot be read it falls back to ".", the working directory.
std::string executableDir() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return ".";
    // readlink writes no terminator, so the string is built from the returned length.
    std::string path(buffer, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    HMODULE handle = host::win32::loadAppLibrary(host::win32::executableDir());
    if (!handle) {
        std::fprintf(stderr, "zavrik_workspace: cannot load the application library data\\app.dll\n");
        return 1;
    }
    const char* library = "data\\app.dll";
    auto entry = reinterpret_cast<ZavrikAppRunFn>(reinterpret_cast<void*>(GetProcAddress(handle, ZAVRIK_APP_ENTRY_NAME)));
#else
    const std::string path = executableDir() + "/data/libapp.so";
    const char* library = path.c_str();
    // RTLD_NOW resolves the library's functions here, so a missing one is reported below rather
    // than failing while the application runs. RTLD_LOCAL keeps its symbols from resolving those
    // of libraries loaded later.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "zavrik_workspace: cannot load the application library %s: %s\n", library, dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<ZavrikAppRunFn>(dlsym(handle, ZAVRIK_APP_ENTRY_NAME));
#endif
    if (!entry) {
        std::fprintf(stderr, "zavrik_workspace: the application library %s has no entry %s\n", library,
                     ZAVRIK_APP_ENTRY_NAME);
        return 1;
    }
    // The application takes UTF-8 only: an argument that is not arrives as "" in its place.
#if defined(_WIN32)
    (void)argc;
    (void)argv;
    const std::vector<std::string> args = host::win32::entrypointArguments();
#else
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(host::validUtf8OrEmpty(argv[i]));
#endif
    // These pointers refer into the strings of args, so args must stay unchanged and alive until
    // entry returns. The closing null is not counted: two arguments give a count of 2 and three
    // pointers.
    std::vector<const char*> raw;
    for (const auto& a : args) raw.push_back(a.c_str());
    raw.push_back(nullptr);
    return entry(static_cast<int>(args.size()), raw.data());
}
