// Test-only dwmapi.dll: records DwmSetWindowAttribute in the stub's log instead of
// touching the title bar (Wine draws no dark title bar to look at).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD attribute, LPCVOID data,
                                                                     DWORD size) {
    const wchar_t* path = _wgetenv(L"ZAVRIK_STUB_LOG");
    if (path) {
        if (FILE* f = _wfopen(path, L"ab")) {
            const DWORD value = size >= sizeof(DWORD) ? *static_cast<const DWORD*>(data) : 0xFFFFFFFF;
            std::fprintf(f, "dwm attribute %lu = %lu\n", static_cast<unsigned long>(attribute),
                         static_cast<unsigned long>(value));
            std::fclose(f);
        }
    }
    return S_OK;
}
