#pragma once
// The engine operations and the four plugin registrations a host looks up by name in the
// application library once it is loaded. Shared by the Windows host and the X11 test host.

#include <type_traits>

#include "hub/app_entry.h"

namespace host {

struct EngineOperations {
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
    Plugin plugins[4] = {{ZAVRIK_PLUGIN_CONNECTIVITY, nullptr},
                         {ZAVRIK_PLUGIN_FILE_SELECTOR, nullptr},
                         {ZAVRIK_PLUGIN_SECURE_STORAGE, nullptr},
                         {ZAVRIK_PLUGIN_URL_LAUNCHER, nullptr}};

    // Looks each one up with `find(name)`, which answers the exported symbol or null.
    // False when any is missing; every one is still tried.
    template <typename Find>
    bool bind(Find find) {
        bool ok = true;
        const auto lookUp = [&](const char* name, auto& slot) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(find(name));
            if (!slot) ok = false;
        };
        lookUp(ZAVRIK_ENGINE_CREATE_NAME, create);
        lookUp(ZAVRIK_ENGINE_VIEW_WINDOW_NAME, viewWindow);
        lookUp(ZAVRIK_ENGINE_HANDLE_MESSAGE_NAME, handleMessage);
        lookUp(ZAVRIK_ENGINE_FORCE_REDRAW_NAME, forceRedraw);
        lookUp(ZAVRIK_ENGINE_NEXT_FRAME_NAME, setNextFrameCallback);
        lookUp(ZAVRIK_ENGINE_RELOAD_FONTS_NAME, reloadSystemFonts);
        lookUp(ZAVRIK_ENGINE_REGISTRAR_NAME, pluginRegistrar);
        lookUp(ZAVRIK_ENGINE_MONITOR_DPI_NAME, monitorDpi);
        lookUp(ZAVRIK_ENGINE_RESYNC_OUTPUT_NAME, resyncOutput);
        lookUp(ZAVRIK_ENGINE_RELEASE_NAME, release);
        lookUp(ZAVRIK_ENGINE_ACTIVATE_NAME, setActivateCallback);
        lookUp(ZAVRIK_PLUGIN_CONNECTIVITY_REGISTER, plugins[0].registerWith);
        lookUp(ZAVRIK_PLUGIN_FILE_SELECTOR_REGISTER, plugins[1].registerWith);
        lookUp(ZAVRIK_PLUGIN_SECURE_STORAGE_REGISTER, plugins[2].registerWith);
        lookUp(ZAVRIK_PLUGIN_URL_LAUNCHER_REGISTER, plugins[3].registerWith);
        return ok;
    }
};

}  // namespace host
