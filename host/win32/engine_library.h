#pragma once
// The engine operations and the four plugin registrations of the application library,
// looked up by name once it is loaded.

#include <windows.h>

#include "hub/app_entry.h"

namespace host::win32 {

struct EngineLibrary {
    ZavrikEngineCreateFn create = nullptr;
    ZavrikEngineViewWindowFn viewWindow = nullptr;
    ZavrikEngineHandleMessageFn handleMessage = nullptr;
    ZavrikEngineForceRedrawFn forceRedraw = nullptr;
    ZavrikEngineNextFrameFn setNextFrameCallback = nullptr;
    ZavrikEngineReloadFontsFn reloadSystemFonts = nullptr;
    ZavrikEngineRegistrarFn pluginRegistrar = nullptr;
    ZavrikEngineMonitorDpiFn monitorDpi = nullptr;
    ZavrikEngineResyncOutputFn resyncOutput = nullptr;
    ZavrikEngineReleaseFn release = nullptr;
    ZavrikEngineActivateFn setActivateCallback = nullptr;

    struct Plugin {
        const char* name;
        ZavrikPluginRegisterFn registerWith;
    };
    // In registration order: connectivity, file selection, secure storage, URL launching.
    Plugin plugins[4] = {};

    // Every operation and plugin found; false when any is missing.
    bool bind(HMODULE library);
};

}  // namespace host::win32
