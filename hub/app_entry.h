#pragma once
// The one plain-C entry of the application library, shared by the host that loads it.

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ZAVRIK_APP_API __declspec(dllexport)
#else
#define ZAVRIK_APP_API __attribute__((visibility("default")))
#endif

#define ZAVRIK_APP_ENTRY_NAME "zavrik_app_run"

// Runs the workspace until its window closes. `argv` holds the program's arguments
// without the program path. Answers the process exit code.
typedef int (*ZavrikAppRunFn)(int argc, const char* const* argv);

ZAVRIK_APP_API int zavrik_app_run(int argc, const char* const* argv);

#ifdef __cplusplus
}
#endif
