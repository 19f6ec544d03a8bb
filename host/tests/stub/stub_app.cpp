// Test-only stand-in for the application library on Linux: writes what the host passed,
// one argument a line in hex, to the file named by ZAVRIK_STUB_LOG, and answers 7.
#include <cstdio>
#include <cstdlib>

#include "hub/app_entry.h"

extern "C" ZAVRIK_APP_API int zavrik_app_run(int argc, const char* const* argv) {
    const char* path = std::getenv("ZAVRIK_STUB_LOG");
    FILE* out = path ? std::fopen(path, "w") : nullptr;
    if (!out) return 2;
    std::fprintf(out, "%d\n", argc);
    for (int i = 0; i < argc; ++i) {
        for (const char* c = argv[i]; *c; ++c) std::fprintf(out, "%02x", static_cast<unsigned char>(*c));
        std::fprintf(out, "\n");
    }
    std::fclose(out);
    return argv[argc] == nullptr ? 7 : 3;
}
