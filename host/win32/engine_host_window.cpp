#include "host/win32/engine_host_window.h"

#include <utility>

namespace host::win32 {

EngineHostWindow::EngineHostWindow(const EngineLibrary& engine, EngineProject project)
    : Win32Window(engine.monitorDpi), _engine(engine), _project(std::move(project)) {}

EngineHostWindow::~EngineHostWindow() { releaseController(); }

void EngineHostWindow::releaseController() {
    if (!_controller) return;
    ZavrikEngine* controller = std::exchange(_controller, nullptr);
    _engine.release(controller);
}

bool EngineHostWindow::onCreated() {
    if (!Win32Window::onCreated()) return false;

    // The first surface already has the window's size.
    const RECT frame = clientRect();
    std::vector<const char*> argv;
    for (const auto& a : _project.arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const ZavrikEngineProject project{_project.assetsPath.c_str(), _project.libraryPath.c_str(),
                                      static_cast<int>(_project.arguments.size()), argv.data(), handle()};
    ZavrikEngine* controller = nullptr;
    const int started = _engine.create(&project, frame.right - frame.left, frame.bottom - frame.top, &controller);
    if (started == ZAVRIK_ENGINE_TOOK_OVER) _tookOver = true;
    if (started != ZAVRIK_ENGINE_OK || !controller) return false;
    _controller = controller;
    HWND view = static_cast<HWND>(_engine.viewWindow(_controller));
    if (!view) return false;

    for (const auto& plugin : _engine.plugins) plugin.registerWith(_engine.pluginRegistrar(_controller, plugin.name));

    setChildView(view);
    // A later start asked for the workspace: only the top-level window can come forward.
    _engine.setActivateCallback(
        _controller, [](void* self) { static_cast<EngineHostWindow*>(self)->bringForward(); }, this);
    // Created hidden: the window appears together with the first frame.
    _engine.setNextFrameCallback(
        _controller, [](void* self) { static_cast<EngineHostWindow*>(self)->show(); }, this);
    // A frame is pending even when the first one was drawn before the callback was set.
    _engine.forceRedraw(_controller);
    return true;
}

void EngineHostWindow::onDestroying() { releaseController(); }

LRESULT EngineHostWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (_controller) {
        intptr_t result = 0;
        if (_engine.handleMessage(_controller, window, message, wparam, lparam, &result)) return result;
    }
    if (message == WM_FONTCHANGE && _controller) _engine.reloadSystemFonts(_controller);
    return Win32Window::handleMessage(window, message, wparam, lparam);
}

}  // namespace host::win32
