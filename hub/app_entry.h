#pragma once
// The plain-C entry of the application library, shared by the hosts that load it.
// Linux: the launcher calls `zavrik_app_run`. Windows: the host owns the window and its
// message loop and drives the engine through the `zavrik_engine_*` operations; the four
// native plugins live in the library too, so none can be missing.

#include <stddef.h>
#include <stdint.h>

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

// ---- Engine operations (Windows host) ----

typedef struct ZavrikEngine ZavrikEngine;

// Paths relative to the executable's folder; the engine resolves them. Qt reads no ICU
// data file of its own, so the project names none.
typedef struct ZavrikEngineProject {
    const wchar_t* assetsPath;     // L"data\\assets"
    const wchar_t* libraryPath;    // L"data\\app.dll"
    int argc;                      // entrypoint arguments, UTF-8, without the program path
    const char* const* argv;
    // The host's window (HWND; an X11 window id on Linux): the view is made as its child.
    void* parentWindow;
} ZavrikEngineProject;

typedef enum ZavrikEngineStart {
    ZAVRIK_ENGINE_OK = 0,
    ZAVRIK_ENGINE_FAILED = 1,
    // A run on the same data folder was asked to show its window; this one ends quietly.
    ZAVRIK_ENGINE_TOOK_OVER = 2
} ZavrikEngineStart;

typedef void (*ZavrikFrameCallback)(void* user);

// Makes the engine and its view at a physical size. `*engine` is set only with ZAVRIK_ENGINE_OK.
typedef int (*ZavrikEngineCreateFn)(const ZavrikEngineProject* project, int width, int height,
                                    ZavrikEngine** engine);
// The view's native window (HWND).
typedef void* (*ZavrikEngineViewWindowFn)(ZavrikEngine* engine);
// Offers one top-level message; answers nonzero and sets `*result` when the engine handled it.
typedef int (*ZavrikEngineHandleMessageFn)(ZavrikEngine* engine, void* window, unsigned message, uintptr_t wparam,
                                           intptr_t lparam, intptr_t* result);
typedef void (*ZavrikEngineForceRedrawFn)(ZavrikEngine* engine);
// Runs `callback` once, on the main thread, after the next frame is drawn.
typedef void (*ZavrikEngineNextFrameFn)(ZavrikEngine* engine, ZavrikFrameCallback callback, void* user);
typedef void (*ZavrikEngineReloadFontsFn)(ZavrikEngine* engine);
// The registrar for a plugin's registration name.
typedef void* (*ZavrikEngineRegistrarFn)(ZavrikEngine* engine, const char* pluginName);
// The DPI of a monitor (HMONITOR).
typedef unsigned (*ZavrikEngineMonitorDpiFn)(void* monitor);
// Makes the engine's output streams follow a console opened after start.
typedef void (*ZavrikEngineResyncOutputFn)(void);
// Shuts down the view and the engine.
typedef void (*ZavrikEngineReleaseFn)(ZavrikEngine* engine);
// Asks the host to restore its top-level window and bring it to the front: a later start
// on the same data folder asked for the workspace. The view, a child window, cannot.
typedef void (*ZavrikActivateCallback)(void* user);
typedef void (*ZavrikEngineActivateFn)(ZavrikEngine* engine, ZavrikActivateCallback callback, void* user);
// A native plugin's registration.
typedef void (*ZavrikPluginRegisterFn)(void* registrar);

#define ZAVRIK_ENGINE_CREATE_NAME "zavrik_engine_create"
#define ZAVRIK_ENGINE_VIEW_WINDOW_NAME "zavrik_engine_view_window"
#define ZAVRIK_ENGINE_HANDLE_MESSAGE_NAME "zavrik_engine_handle_message"
#define ZAVRIK_ENGINE_FORCE_REDRAW_NAME "zavrik_engine_force_redraw"
#define ZAVRIK_ENGINE_NEXT_FRAME_NAME "zavrik_engine_set_next_frame_callback"
#define ZAVRIK_ENGINE_RELOAD_FONTS_NAME "zavrik_engine_reload_system_fonts"
#define ZAVRIK_ENGINE_REGISTRAR_NAME "zavrik_engine_plugin_registrar"
#define ZAVRIK_ENGINE_MONITOR_DPI_NAME "zavrik_engine_monitor_dpi"
#define ZAVRIK_ENGINE_RESYNC_OUTPUT_NAME "zavrik_engine_resync_output"
#define ZAVRIK_ENGINE_RELEASE_NAME "zavrik_engine_release"
#define ZAVRIK_ENGINE_ACTIVATE_NAME "zavrik_engine_set_activate_callback"

// The four native plugins in the order the host registers them: registration name, then
// the library's registration function.
#define ZAVRIK_PLUGIN_CONNECTIVITY "ConnectivityPlugin"
#define ZAVRIK_PLUGIN_CONNECTIVITY_REGISTER "zavrik_plugin_connectivity_register"
#define ZAVRIK_PLUGIN_FILE_SELECTOR "FileSelectorPlugin"
#define ZAVRIK_PLUGIN_FILE_SELECTOR_REGISTER "zavrik_plugin_file_selector_register"
#define ZAVRIK_PLUGIN_SECURE_STORAGE "SecureStoragePlugin"
#define ZAVRIK_PLUGIN_SECURE_STORAGE_REGISTER "zavrik_plugin_secure_storage_register"
#define ZAVRIK_PLUGIN_URL_LAUNCHER "UrlLauncherPlugin"
#define ZAVRIK_PLUGIN_URL_LAUNCHER_REGISTER "zavrik_plugin_url_launcher_register"

#ifdef __cplusplus
}
#endif
