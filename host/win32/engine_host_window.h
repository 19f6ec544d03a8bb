#pragma once
// The top-level window that hosts the engine: starts it when the window is made, puts
// its view in as the only child, registers the plugins and shows the window with the
// first frame. The engine sees every top-level message first.

#include <string>
#include <vector>

#include "host/win32/engine_library.h"
#include "host/win32/win32_window.h"

namespace host::win32 {

struct EngineProject {
    std::wstring assetsPath;
    std::wstring libraryPath;
    std::vector<std::string> arguments;
};

class EngineHostWindow : public Win32Window {
public:
    EngineHostWindow(const EngineLibrary& engine, EngineProject project);
    ~EngineHostWindow() override;

    // The engine answered that a run on the same data folder took over.
    bool tookOver() const { return _tookOver; }

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool onCreated() override;
    void onDestroying() override;

private:
    void releaseController();

    const EngineLibrary& _engine;
    EngineProject _project;
    ZavrikEngine* _controller = nullptr;
    bool _tookOver = false;
};

}  // namespace host::win32
