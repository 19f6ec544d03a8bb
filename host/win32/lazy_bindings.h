#pragma once
// Registry and DWM functions bound on first use: the host still starts where a library
// or an export is missing, and the call then reports failure.

#include <windows.h>

namespace host::win32::lazy {

// advapi32.dll "RegGetValueW"; ERROR_PROC_NOT_FOUND when unavailable.
LONG regGetValueW(HKEY key, const wchar_t* subKey, const wchar_t* value, DWORD flags, DWORD* type, void* data,
                  DWORD* size);

// advapi32.dll "RegSetKeyValueW"; ERROR_PROC_NOT_FOUND when unavailable.
LONG regSetKeyValueW(HKEY key, const wchar_t* subKey, const wchar_t* value, DWORD type, const void* data,
                     DWORD size);

// dwmapi.dll "DwmSetWindowAttribute"; E_NOTIMPL when unavailable.
HRESULT dwmSetWindowAttribute(HWND window, DWORD attribute, const void* data, DWORD size);

}  // namespace host::win32::lazy
