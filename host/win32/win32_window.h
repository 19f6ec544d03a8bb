#pragma once
// The host's top-level window: registers its class, opens hidden at a DPI-scaled place,
// follows the system's light or dark app mode in the title bar and keeps one child
// window (the engine's view) filling its client area.

#include <windows.h>

#include <string>

namespace host::win32 {

// The engine's answer to "what DPI has this monitor".
using MonitorDpiFn = unsigned (*)(void* monitor);

class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    explicit Win32Window(MonitorDpiFn monitorDpi);
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Makes the window, hidden. False when it could not be made or onCreated refused.
    bool create(const std::wstring& title, Point origin, Size size);
    // Shows the window normally; answers whether it was visible before.
    bool show();
    void destroy();
    void setChildView(HWND content);
    RECT clientRect() const;
    void setQuitWhenClosed(bool quit) { _quitWhenClosed = quit; }
    HWND handle() const { return _window; }

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Sets the title bar's dark mode from the registry; a failed read changes nothing.
    static void applyTitleBarTheme(HWND window);

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool onCreated() { return true; }
    virtual void onDestroying() {}

private:
    MonitorDpiFn _monitorDpi;
    HWND _window = nullptr;
    HWND _child = nullptr;
    bool _quitWhenClosed = false;
};

}  // namespace host::win32
