#include "host/win32/engine_library.h"

namespace host::win32 {

namespace {

template <typename Fn>
bool lookUp(HMODULE library, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return slot != nullptr;
}

}  // namespace

bool EngineLibrary::bind(HMODULE library) {
    plugins[0].name = ZAVRIK_PLUGIN_CONNECTIVITY;
    plugins[1].name = ZAVRIK_PLUGIN_FILE_SELECTOR;
    plugins[2].name = ZAVRIK_PLUGIN_SECURE_STORAGE;
    plugins[3].name = ZAVRIK_PLUGIN_URL_LAUNCHER;
    bool ok = lookUp(library, ZAVRIK_ENGINE_CREATE_NAME, create);
    ok = lookUp(library, ZAVRIK_ENGINE_VIEW_WINDOW_NAME, viewWindow) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_HANDLE_MESSAGE_NAME, handleMessage) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_FORCE_REDRAW_NAME, forceRedraw) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_NEXT_FRAME_NAME, setNextFrameCallback) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_RELOAD_FONTS_NAME, reloadSystemFonts) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_REGISTRAR_NAME, pluginRegistrar) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_MONITOR_DPI_NAME, monitorDpi) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_RESYNC_OUTPUT_NAME, resyncOutput) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_RELEASE_NAME, release) && ok;
    ok = lookUp(library, ZAVRIK_ENGINE_ACTIVATE_NAME, setActivateCallback) && ok;
    ok = lookUp(library, ZAVRIK_PLUGIN_CONNECTIVITY_REGISTER, plugins[0].registerWith) && ok;
    ok = lookUp(library, ZAVRIK_PLUGIN_FILE_SELECTOR_REGISTER, plugins[1].registerWith) && ok;
    ok = lookUp(library, ZAVRIK_PLUGIN_SECURE_STORAGE_REGISTER, plugins[2].registerWith) && ok;
    ok = lookUp(library, ZAVRIK_PLUGIN_URL_LAUNCHER_REGISTER, plugins[3].registerWith) && ok;
    return ok;
}

}  // namespace host::win32
