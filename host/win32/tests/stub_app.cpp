// Test-only stand-in for the application library: a plain child window as the engine's
// view, a next-frame callback fired from a timer after a redraw, and a log line for every
// call (file named by ZAVRIK_STUB_LOG). Switches: ZAVRIK_STUB_START=failed|took-over,
// ZAVRIK_STUB_DPI=<dpi>, ZAVRIK_STUB_CLAIM=<message number> (answered with 42),
// ZAVRIK_STUB_PROBE_DLL=<name> (loads that DLL by bare name and logs whether it loaded).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "hub/app_entry.h"

// Completes the type that app_entry.h only forward-declares, so a host holds it as an opaque
// pointer. frame is a one-shot slot that viewProc empties before calling it, while activate stays
// set and can fire many times.
struct ZavrikEngine {
    HWND view = nullptr;
    ZavrikFrameCallback frame = nullptr;
    void* frameUser = nullptr;
    ZavrikActivateCallback activate = nullptr;
    void* activateUser = nullptr;
};

namespace {

constexpr UINT_PTR kFrameTimer = 1;
// Asks the stub to post WM_DPICHANGED with a fixed suggested rectangle to its top window.
constexpr UINT kPostDpiChanged = WM_APP + 7;
// Asks the stub to act as if a later start asked for the window.
constexpr UINT kActivate = WM_APP + 8;
// Static storage is required: WM_DPICHANGED carries only a pointer to this rectangle and is
// posted, so it is read after the posting call has returned. The edges give a window of 1000 by
// 800 at (100, 50).
RECT suggestedRect{100, 50, 1100, 850};

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Opens, appends and closes for each line, so everything logged so far is in the file even if the
// process ends abruptly. Binary mode keeps the line ending a bare \n.
void logLine(const std::string& line) {
    // Wide: the program folder may lie outside the ANSI code page.
    const wchar_t* path = _wgetenv(L"ZAVRIK_STUB_LOG");
    if (!path || !*path) return;
    if (FILE* f = _wfopen(path, L"ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// Keeps an argument on one log line and in plain ASCII whatever bytes it holds: "é" in UTF-8 is
// logged as c3a9.
std::string hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a negative char would shift to a negative index into digits.
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null for the messages sent during CreateWindowExW, because the pointer is stored only after
    // that call returns.
    auto* engine = reinterpret_cast<ZavrikEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_SETFOCUS:
            logLine("view focus");
            return 0;
        case WM_TIMER:
            if (wparam == kFrameTimer && engine) {
                // A Windows timer repeats until killed; this makes each redraw yield a single
                // frame.
                KillTimer(window, kFrameTimer);
                // Logged before and after the callback, so the log shows whether the callback
                // itself made the top-level window visible.
                logLine(std::string("frame visible=") + (IsWindowVisible(GetAncestor(window, GA_ROOT)) ? "1" : "0"));
                if (auto callback = engine->frame) {
                    // Emptied before the call, so that a callback which asks for another frame
                    // does not have its new request wiped.
                    engine->frame = nullptr;
                    callback(engine->frameUser);
                    logLine(std::string("after frame visible=") +
                            (IsWindowVisible(GetAncestor(window, GA_ROOT)) ? "1" : "0"));
                }
            }
            return 0;
        case WM_PAINT: {
            // BeginPaint validates the dirty region; without it Windows would keep sending
            // WM_PAINT.
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            FillRect(ps.hdc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            EndPaint(window, &ps);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

extern "C" {

ZAVRIK_APP_API int zavrik_app_run(int, const char* const*) { return 1; }

// Logs everything it was given before it looks at ZAVRIK_STUB_START, so a refused start leaves the
// same trace as a good one. The early returns come before the view or engine exists and leave *out
// untouched.
ZAVRIK_APP_API int zavrik_engine_create(const ZavrikEngineProject* project, int width, int height,
                                        ZavrikEngine** out) {
    char size[64];
    std::snprintf(size, sizeof size, "create %dx%d", width, height);
    logLine(size);
    char wide[512];
    WideCharToMultiByte(CP_UTF8, 0, project->assetsPath, -1, wide, sizeof wide, nullptr, nullptr);
    logLine(std::string("assets ") + wide);
    WideCharToMultiByte(CP_UTF8, 0, project->libraryPath, -1, wide, sizeof wide, nullptr, nullptr);
    logLine(std::string("library ") + wide);
    for (int i = 0; i < project->argc; ++i) logLine("arg " + std::to_string(i) + " " + hex(project->argv[i]));
    logLine("args " + std::to_string(project->argc));
    // Starts empty, so a failed GetClassNameW compares unequal and logs 0.
    wchar_t parentClass[64] = L"";
    GetClassNameW(static_cast<HWND>(project->parentWindow), parentClass, 64);
    logLine(std::string("parent is the host window=") +
            (std::wcscmp(parentClass, L"ZAVRIK_WORKSPACE_WINDOW") == 0 ? "1" : "0"));

    if (const wchar_t* probe = _wgetenv(L"ZAVRIK_STUB_PROBE_DLL"))
        logLine(std::string("probe loaded=") + (LoadLibraryW(probe) ? "1" : "0"));

    const std::string start = env("ZAVRIK_STUB_START");
    if (start == "failed") return ZAVRIK_ENGINE_FAILED;
    if (start == "took-over") return ZAVRIK_ENGINE_TOOK_OVER;

    WNDCLASSW wc{};
    wc.lpfnWndProc = viewProc;
    // The class belongs to the module named app.dll; a null name would give the executable's
    // handle instead.
    wc.hInstance = GetModuleHandleW(L"app.dll");
    wc.lpszClassName = L"ZavrikStubView";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    auto* engine = new ZavrikEngine;
    // The view starts under HWND_MESSAGE, so it stays off screen until it is given a real parent,
    // as Win32Window::setChildView does. parentWindow is only logged.
    engine->view = CreateWindowExW(0, L"ZavrikStubView", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                   HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(engine->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
    *out = engine;
    return ZAVRIK_ENGINE_OK;
}

ZAVRIK_APP_API void* zavrik_engine_view_window(ZavrikEngine* engine) {
    logLine("view window");
    return engine->view;
}

ZAVRIK_APP_API int zavrik_engine_handle_message(ZavrikEngine* engine, void* window, unsigned message, uintptr_t,
                                                intptr_t, intptr_t* result) {
    char line[64];
    std::snprintf(line, sizeof line, "message 0x%04x", message);
    logLine(line);
    if (message == kPostDpiChanged) {
        // Posted, not sent, so the window handles it after this call returns. Both halves of
        // wparam carry the DPI, and 144 is 150% of 96.
        PostMessageW(static_cast<HWND>(window), WM_DPICHANGED, MAKEWPARAM(144, 144),
                     reinterpret_cast<LPARAM>(&suggestedRect));
        *result = 0;
        return 1;
    }
    if (message == kActivate) {
        logLine("activate");
        if (engine->activate) engine->activate(engine->activateUser);
        *result = 0;
        return 1;
    }
    const std::string claim = env("ZAVRIK_STUB_CLAIM");
    // Base 0 takes decimal or hex, so 29 and 0x1D both claim WM_FONTCHANGE. The two stub messages
    // above are answered first and cannot be claimed.
    if (!claim.empty() && std::strtoul(claim.c_str(), nullptr, 0) == message) {
        *result = 42;
        return 1;
    }
    return 0;
}

ZAVRIK_APP_API void zavrik_engine_force_redraw(ZavrikEngine* engine) {
    logLine("redraw");
    // Setting the same timer id again restarts it, so several redraws within 50 ms end in one
    // frame.
    SetTimer(engine->view, kFrameTimer, 50, nullptr);
}

ZAVRIK_APP_API void zavrik_engine_set_next_frame_callback(ZavrikEngine* engine, ZavrikFrameCallback callback,
                                                         void* user) {
    logLine("next frame callback");
    engine->frame = callback;
    engine->frameUser = user;
}

ZAVRIK_APP_API void zavrik_engine_reload_system_fonts(ZavrikEngine*) { logLine("reload fonts"); }

// The registrar is just a copy of the plugin's name, which lets the register functions below log
// which registrar they were handed. The four static slots are reused in turn, so a fifth call
// overwrites the first name.
ZAVRIK_APP_API void* zavrik_engine_plugin_registrar(ZavrikEngine*, const char* name) {
    logLine(std::string("registrar ") + name);
    static char registrars[4][64];
    static int next = 0;
    char* slot = registrars[next++ % 4];
    std::snprintf(slot, 64, "%s", name);
    return slot;
}

// Answers the same DPI for every monitor, 96 when the switch is unset or empty.
ZAVRIK_APP_API unsigned zavrik_engine_monitor_dpi(void*) {
    const std::string dpi = env("ZAVRIK_STUB_DPI");
    logLine("monitor dpi");
    return dpi.empty() ? 96u : static_cast<unsigned>(std::strtoul(dpi.c_str(), nullptr, 10));
}

ZAVRIK_APP_API void zavrik_engine_resync_output(void) { logLine("resync output"); }

ZAVRIK_APP_API void zavrik_engine_set_activate_callback(ZavrikEngine* engine, ZavrikActivateCallback callback,
                                                       void* user) {
    logLine("activate callback");
    engine->activate = callback;
    engine->activateUser = user;
}

ZAVRIK_APP_API void zavrik_engine_release(ZavrikEngine* engine) {
    logLine("release");
    // The view goes first: viewProc reaches the engine through the window's user data, so the
    // engine must outlive it. A pending frame timer ends with the window.
    DestroyWindow(engine->view);
    delete engine;
}

// Here and in the three functions below, registrar must be a string from
// zavrik_engine_plugin_registrar, since it is read as text.
ZAVRIK_APP_API void zavrik_plugin_connectivity_register(void* registrar) {
    logLine(std::string("register connectivity with ") + static_cast<const char*>(registrar));
}
ZAVRIK_APP_API void zavrik_plugin_file_selector_register(void* registrar) {
    logLine(std::string("register file selector with ") + static_cast<const char*>(registrar));
}
ZAVRIK_APP_API void zavrik_plugin_secure_storage_register(void* registrar) {
    logLine(std::string("register secure storage with ") + static_cast<const char*>(registrar));
}
ZAVRIK_APP_API void zavrik_plugin_url_launcher_register(void* registrar) {
    logLine(std::string("register url launcher with ") + static_cast<const char*>(registrar));
}

}  // extern "C"
