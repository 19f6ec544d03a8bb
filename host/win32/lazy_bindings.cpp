/*
 * Wraps three Windows functions that are looked up at run time instead of being linked. A
 * function-local static in each wrapper runs the lookup on the first call and keeps the answer, a
 * null one included, so a failed lookup is not repeated. Later calls go straight through the
 * stored pointer or return the error code.
 */
#include "host/win32/lazy_bindings.h"

namespace host::win32::lazy {

namespace {

// The library stays loaded for the rest of the run, like the function found in it.
FARPROC bind(const wchar_t* library, const char* name) {
    // Nothing calls FreeLibrary on this handle, because the cached function pointers need the
    // module to stay mapped.
    HMODULE module = LoadLibraryExW(library, nullptr, 0);
    return module ? GetProcAddress(module, name) : nullptr;
}

template <typename Fn>
Fn resolve(const wchar_t* library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(bind(library, name)));
}

}  // namespace

LONG regGetValueW(HKEY key, const wchar_t* subKey, const wchar_t* value, DWORD flags, DWORD* type, void* data,
                  DWORD* size) {
    using Fn = LONG(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);
    static const Fn fn = resolve<Fn>(L"advapi32.dll", "RegGetValueW");
    return fn ? fn(key, subKey, value, flags, type, data, size) : ERROR_PROC_NOT_FOUND;
}

LONG regSetKeyValueW(HKEY key, const wchar_t* subKey, const wchar_t* value, DWORD type, const void* data,
                     DWORD size) {
    using Fn = LONG(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPCVOID, DWORD);
    static const Fn fn = resolve<Fn>(L"advapi32.dll", "RegSetKeyValueW");
    return fn ? fn(key, subKey, value, type, data, size) : ERROR_PROC_NOT_FOUND;
}

HRESULT dwmSetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size) {
    using Fn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    static const Fn fn = resolve<Fn>(L"dwmapi.dll", "DwmSetWindowAttribute");
    // A failure HRESULT, so FAILED() catches the missing function too.
    return fn ? fn(window, attribute, data, size) : E_NOTIMPL;
}

}  // namespace host::win32::lazy
