/*
 * Runs a top-level window from creation to WM_DESTROY and carries its placement from one run to
 * the next through the registry. create() turns the saved or default rectangle into a hidden
 * window, show() applies the maximised state that create() noted, and WM_DESTROY writes the
 * placement back. windowProc ties the native handle to its object during WM_NCCREATE and then
 * passes messages to handleMessage, which acts on what windowAction() makes of them. The objects
 * share one class record, which decides when the window class is registered and unregistered.
 */
#include "host/win32/win32_window.h"

#include <optional>

#include "host/host_rules.h"
#include "host/win32/lazy_bindings.h"

namespace host::win32 {

// The msg:: constants repeat Windows message numbers; a mismatch stops the build here.
static_assert(WM_DESTROY == msg::kDestroy && WM_SIZE == msg::kSize && WM_ACTIVATE == msg::kActivate);
static_assert(WM_FONTCHANGE == msg::kFontChange && WM_DPICHANGED == msg::kDpiChanged);
static_assert(WM_DWMCOLORIZATIONCOLORCHANGED == msg::kDwmColorizationColorChanged);

namespace {

constexpr wchar_t kClassName[] = L"ZAVRIK_WORKSPACE_WINDOW";
constexpr int kIconResource = 101;
// Not in mingw's headers yet.
constexpr DWORD kUseImmersiveDarkMode = 20;

WindowClassRecord& classRecord() {
    static WindowClassRecord record;
    return record;
}

void registerClassOnce() {
    if (!classRecord().needsRegistration()) return;
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Win32Window::windowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(kIconResource));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Without a class brush the default erase paints nothing, which leaves the client area to the
    // child view.
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    classRecord().markRegistered();
}

// Looked up at run time because older Windows lacks this export, and a direct import would keep
// the program from starting there.
void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32) return;
    using Fn = BOOL(WINAPI*)(HWND);
    if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        fn(window);
    FreeLibrary(user32);
}

std::optional<Placement> loadPlacement() {
    wchar_t text[96] = L"";
    // Counted in bytes, as the registry call expects: 96 characters make 192. A missing value,
    // another type or a longer text fails the read and gives no placement.
    DWORD size = sizeof(text);
    if (lazy::regGetValueW(HKEY_CURRENT_USER, Win32Window::kPlacementKey, Win32Window::kPlacementValue, RRF_RT_REG_SZ,
                           nullptr, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return parsePlacement(toUtf8(reinterpret_cast<const char16_t*>(text)));
}

Rect workArea(HMONITOR monitor, Rect* monitorRect = nullptr) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // On failure the caller gets a fixed 1024x768 area, and monitorRect is not written.
    if (!GetMonitorInfoW(monitor, &info)) return Rect{0, 0, 1024, 768};
    if (monitorRect)
        *monitorRect = rectFromEdges(info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom);
    return rectFromEdges(info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom);
}

}  // namespace

Win32Window::Win32Window(MonitorDpiFn monitorDpi) : _monitorDpi(monitorDpi) { classRecord().objectCreated(); }

Win32Window::~Win32Window() {
    // The count drops before destroy(), which asks the record whether the class may go. Virtual
    // calls made from here reach only this class's versions, so a derived class must do its own
    // cleanup in its own destructor.
    classRecord().objectDestroyed();
    destroy();
}

bool Win32Window::create(const std::wstring& title, Point origin, Size size) {
    // Lets create() be called again: an earlier window is closed first. It also means
    // onDestroying() runs before the first window exists.
    destroy();
    registerClassOnce();

    // It opens on the monitor it was left on, else on the default origin's.
    const std::optional<Placement> saved = loadPlacement();
    HMONITOR monitor = nullptr;
    if (saved) {
        // RECT holds edges, not sizes: x 100 with width 800 gives right 900. The nearest monitor
        // is taken, so a rectangle left on an unplugged screen still finds one.
        const RECT savedRect{saved->rect.x, saved->rect.y, saved->rect.x + saved->rect.width,
                             saved->rect.y + saved->rect.height};
        monitor = MonitorFromRect(&savedRect, MONITOR_DEFAULTTONEAREST);
    } else {
        monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    }
    const unsigned dpi = _monitorDpi ? _monitorDpi(monitor) : 96;
    const Placement placement =
        openingPlacement(saved, Rect{origin.x, origin.y, size.width, size.height}, dpi, workArea(monitor));
    const Rect& r = placement.rect;
    _openMaximized = placement.maximized;
    _shown = false;

    // No WS_VISIBLE, so it stays hidden until show(). The last argument brings this object to
    // windowProc, which sets _window before the call returns, so onCreated() can already use
    // handle().
    HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, r.x, r.y, r.width, r.height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) return false;
    applyTitleBarTheme(window);
    return onCreated();
}

bool Win32Window::show() {
    // Only the first show() after create() can maximise.
    const int command = !_shown && _openMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    _shown = true;
    return ShowWindow(_window, command) != 0;
}

void Win32Window::bringForward() {
    if (!_window) return;
    // SW_RESTORE would also shrink a maximised window to its normal size, so it is used only on a
    // minimised one.
    if (IsIconic(_window)) ShowWindow(_window, SW_RESTORE);
    SetForegroundWindow(_window);
}

void Win32Window::savePlacement(HWND window) const {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // A window that was never shown saves nothing, so a start that ends early keeps the placement
    // of the run before.
    if (!_shown || !GetWindowPlacement(window, &wp)) return;
    // The normal rectangle is in work-area coordinates: back to the screen's.
    Rect monitor;
    const Rect work = workArea(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& n = wp.rcNormalPosition;
    // Minimised from maximised comes back maximised.
    const bool maximized = wp.showCmd == SW_SHOWMAXIMIZED ||
                           (wp.showCmd == SW_SHOWMINIMIZED && (wp.flags & WPF_RESTORETOMAXIMIZED));
    Placement placement{rectFromEdges(n.left, n.top, n.right, n.bottom), maximized};
    // With a 40-pixel taskbar at the top of the main monitor, work.y is 40 and monitor.y is 0, so
    // a stored y of 10 becomes 50 on screen.
    placement.rect.x += work.x - monitor.x;
    placement.rect.y += work.y - monitor.y;
    const std::string text = placementText(placement);
    const std::wstring wide(text.begin(), text.end());
    lazy::regSetKeyValueW(HKEY_CURRENT_USER, kPlacementKey, kPlacementValue, REG_SZ, wide.c_str(),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

void Win32Window::destroy() {
    onDestroying();
    if (_window) {
        HWND window = _window;
        // Cleared first because DestroyWindow sends WM_DESTROY before it returns, and
        // handleMessage then calls destroy() again. The nested call finds no window to destroy,
        // but it does run onDestroying() a second time, so overrides must bear repeated calls.
        _window = nullptr;
        DestroyWindow(window);
    }
    if (classRecord().shouldUnregister()) {
        UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
        classRecord().markUnregistered();
    }
}

void Win32Window::setChildView(HWND content) {
    _child = content;
    // The window must exist by now: a null parent would make the content a child of the desktop.
    SetParent(content, _window);
    const RECT frame = clientRect();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(_child);
}

RECT Win32Window::clientRect() const {
    RECT frame{};
    GetClientRect(_window, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The first message to carry the object pointer. Messages that come before it find no user
    // data and fall through to the default handling below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->_window = window;
        // The default handler's result must be passed on, since a zero here makes CreateWindowExW
        // fail.
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (windowAction(message)) {
        case WindowAction::Destroyed:
            // The window still exists during WM_DESTROY, so its placement can be read. Clearing
            // _window next keeps destroy() from calling DestroyWindow on a window already on its
            // way out.
            savePlacement(window);
            _window = nullptr;
            destroy();
            if (_quitWhenClosed) PostQuitMessage(0);
            return 0;
        case WindowAction::MoveToSuggested: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            const Rect r = rectFromEdges(suggested->left, suggested->top, suggested->right, suggested->bottom);
            // Windows has already scaled this rectangle for the new DPI, so it is used as given.
            // The flags keep the stacking order and the active window unchanged.
            SetWindowPos(window, nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WindowAction::FitChild:
            // Size messages can arrive before setChildView() has supplied a view.
            if (_child) {
                const RECT frame = clientRect();
                MoveWindow(_child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
            }
            return 0;
        case WindowAction::FocusChild:
            if (_child) SetFocus(_child);
            return 0;
        case WindowAction::ApplyTheme:
            applyTitleBarTheme(window);
            return 0;
        case WindowAction::Default:
            break;
    }
    // After WM_DESTROY the object no longer has a handle; the last messages still need one.
    return DefWindowProcW(_window ? _window : window, message, wparam, lparam);
}

void Win32Window::applyTitleBarTheme(HWND window) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG read = lazy::regGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                         L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    const std::optional<bool> dark = darkTitleBar(read == ERROR_SUCCESS ? std::optional<std::uint32_t>(value)
                                                                         : std::nullopt);
    if (!dark) return;
    // The attribute is read as a four-byte BOOL, so a C++ bool cannot be passed directly.
    const BOOL flag = *dark ? TRUE : FALSE;
    lazy::dwmSetWindowAttribute(window, kUseImmersiveDarkMode, &flag, sizeof(flag));
}

}  // namespace host::win32
