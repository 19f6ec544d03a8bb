#pragma once
// The host's top-level window: registers its class, opens hidden where the user left it
// (else at a DPI-scaled place), always inside the work area of its monitor, follows the system's light or dark app mode in the title bar and keeps one child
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
    // Shows the window, maximised when it was left so; answers whether it was visible before.
    bool show();
    // Restores a minimised window and brings it to the front.
    void bringForward();
    void destroy();
    void setChildView(HWND content);
    RECT clientRect() const;
    void setQuitWhenClosed(bool quit) { _quitWhenClosed = quit; }
    HWND handle() const { return _window; }

    // Where the user's placement is kept: a value under HKEY_CURRENT_USER.
    static constexpr wchar_t kPlacementKey[] = L"Software\\Zavrik\\Zavrik Workspace";
    static constexpr wchar_t kPlacementValue[] = L"WindowPlacement";

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Sets the title bar's dark mode from the registry; a failed read changes nothing.
    static void applyTitleBarTheme(HWND window);

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool onCreated() { return true; }
    virtual void onDestroying() {}

private:
    void savePlacement(HWND window) const;

    MonitorDpiFn _monitorDpi;
    bool _openMaximized = false;
    bool _shown = false;
    HWND _window = nullptr;
    HWND _child = nullptr;
    bool _quitWhenClosed = false;
};

}  // namespace host::win32
