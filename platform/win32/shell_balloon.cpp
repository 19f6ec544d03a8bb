/*
 * Puts one icon in the notification area and shows balloons from it. add creates a message-only
 * window and the icon, show changes that icon to carry a balloon, and remove takes both down so
 * that add can start afresh. show returns false until add has succeeded. The window belongs to the
 * thread that called add, so remove and the destructor must run there too.
 */
#include "platform/win32/shell_balloon.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace platform::win32 {

namespace {

// The shell knows the icon by window and id together, so add, show and remove must all use the
// same pair.
constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"ZavrikNotificationArea";

NOTIFYICONDATAW iconData(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    return data;
}

int WINAPI systemNotify(unsigned long message, void* data) {
    return Shell_NotifyIconW(message, static_cast<NOTIFYICONDATAW*>(data));
}

template <std::size_t N>
void copyInto(wchar_t (&field)[N], const std::wstring& text) {
    // wcsncpy writes no terminator when the text fills the count, hence the explicit one below.
    std::wcsncpy(field, text.c_str(), N - 1);
    field[N - 1] = L'\0';
}

}  // namespace

ShellBalloon::ShellBalloon(ShellNotifyIconFn notify) : _notify(notify ? notify : systemNotify) {}

ShellBalloon::~ShellBalloon() { remove(); }

std::wstring ShellBalloon::fit(const std::string& text, std::size_t units) {
    // The first call only measures. Empty text gives 0 and so an empty string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(size > 0 ? size : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    if (wide.size() <= units) return wide;
    std::size_t cut = units;
    // With units 63, a high surrogate at index 62 has its other half at 63, so the cut moves to
    // 62. units must be at least 1 for text that is not empty.
    if (IS_HIGH_SURROGATE(wide[cut - 1])) --cut;
    return wide.substr(0, cut);
}

bool ShellBalloon::add(const std::string& tip) {
    if (_added) return true;
    if (!_window) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = instance;
        wc.lpszClassName = kWindowClass;
        // The result is ignored because the class may still be registered from an earlier add;
        // CreateWindowExW shows whether it is usable.
        RegisterClassW(&wc);
        _window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
        if (!_window) return false;
    }
    NOTIFYICONDATAW data = iconData(static_cast<HWND>(_window));
    // Under version 4 the shell hides the standard tip unless NIF_SHOWTIP is set.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = kCallbackMessage;
    // The program's own icon (resource 101), else the system's.
    data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101));
    if (!data.hIcon) data.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
    copyInto(data.szTip, fit(tip, 127));
    if (!_notify(NIM_ADD, &data)) return false;
    _added = true;
    // The version applies to an existing icon, so it is set after NIM_ADD.
    data.uVersion = NOTIFYICON_VERSION_4;
    _notify(NIM_SETVERSION, &data);
    return true;
}

bool ShellBalloon::show(const std::string& title, const std::string& body) {
    if (!_added) return false;
    NOTIFYICONDATAW data = iconData(static_cast<HWND>(_window));
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
    copyInto(data.szInfoTitle, fit(title, 63));
    // An empty body would take the balloon away instead of showing one.
    copyInto(data.szInfo, fit(body.empty() ? title : body, 255));
    return _notify(NIM_MODIFY, &data) != 0;
}

void ShellBalloon::remove() {
    if (_added) {
        NOTIFYICONDATAW data = iconData(static_cast<HWND>(_window));
        // The icon goes before its window, since the window handle identifies it.
        _notify(NIM_DELETE, &data);
        _added = false;
    }
    if (_window) {
        DestroyWindow(static_cast<HWND>(_window));
        _window = nullptr;
    }
}

}  // namespace platform::win32
