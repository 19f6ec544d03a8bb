/*
 * Opens an installer file, checks its signature and starts it as a program. The constructor opens
 * and vets the file, and the handle then stays open until the destructor closes it. A caller can
 * go over the bytes with size, rewind and read, which work on that same handle and its file
 * position. start does not run the signature check itself, so verifySignature has to come before
 * it. Failures surface as InstallerError carrying a numeric code.
 */
#include "platform/win32/installer.h"

#include <vector>

#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

namespace platform::win32 {

// The code also goes into the text: code 2 turns "Could not open the installer" into "Could not
// open the installer (error 2)".
InstallerError::InstallerError(const std::string& what, std::uint32_t code)
    : std::runtime_error(what + " (error " + std::to_string(code) + ")"), _code(code) {}

namespace {

using WinVerifyTrustFn = LONG(WINAPI*)(HWND, GUID*, LPVOID);

// Bound at run time so the build needs no import library for it; loaded once per run.
WinVerifyTrustFn winVerifyTrust() {
    // If the lambda throws, the static stays uninitialized and the next call tries again. The
    // module is never freed, so the stored address stays valid.
    static const WinVerifyTrustFn function = [] {
        HMODULE module = ::LoadLibraryW(L"wintrust.dll");
        if (!module) throw InstallerError("Could not load wintrust.dll", ::GetLastError());
        FARPROC address = ::GetProcAddress(module, "WinVerifyTrust");
        if (!address) throw InstallerError("Could not find WinVerifyTrust", ::GetLastError());
        return reinterpret_cast<WinVerifyTrustFn>(reinterpret_cast<void (*)()>(address));
    }();
    return function;
}

}  // namespace

OpenInstaller::OpenInstaller(const std::wstring& path) : _path(path), _handle(INVALID_HANDLE_VALUE) {
    // No write or delete sharing: the file cannot be changed, renamed or replaced while
    // we hold it. A link is opened as itself, and then refused below.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw InstallerError("Could not open the installer", ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        // Saved before CloseHandle, which may overwrite the thread's last error.
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        throw InstallerError("Could not inspect the installer", code);
    }
    // FILE_TYPE_DISK rules out pipes and devices. The destructor does not run when a constructor
    // throws, so each failing branch closes the handle itself.
    if (::GetFileType(handle) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ::CloseHandle(handle);
        throw InstallerError("The installer is not a plain file", ERROR_INVALID_HANDLE);
    }
    _handle = handle;
}

OpenInstaller::~OpenInstaller() {
    if (_handle != INVALID_HANDLE_VALUE) ::CloseHandle(static_cast<HANDLE>(_handle));
}

std::uint64_t OpenInstaller::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(static_cast<HANDLE>(_handle), &size)) {
        throw InstallerError("Could not read the installer's size", ::GetLastError());
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

void OpenInstaller::rewind() {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(static_cast<HANDLE>(_handle), start, nullptr, FILE_BEGIN)) {
        throw InstallerError("Could not rewind the installer", ::GetLastError());
    }
}

std::size_t OpenInstaller::read(std::uint8_t* buffer, std::size_t capacity) {
    // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; a plain cast would turn a
    // capacity of 4 GiB into 0, and the result would look like the end of the file.
    const DWORD wanted = capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (!::ReadFile(static_cast<HANDLE>(_handle), buffer, wanted, &got, nullptr)) {
        throw InstallerError("Could not read the installer", ::GetLastError());
    }
    return got;
}

void OpenInstaller::verifySignature() const {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = _path.c_str();
    file.hFile = static_cast<HANDLE>(_handle);

    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    // Works with WTD_REVOKE_WHOLECHAIN above: revocation is checked for the whole chain except its
    // root.
    data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // Bound before the first call, so a failure to load throws while there is no verify state to
    // release.
    const auto verify = winVerifyTrust();
    const LONG status = verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The state the verify step kept must be released whatever it answered.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    // Takes the same structure again because the verify step left its state handle in it. This
    // result is ignored; only the first status decides.
    verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (status != ERROR_SUCCESS) {
        // The cast keeps the bits of a negative status: an unsigned file's TRUST_E_NOSIGNATURE,
        // 0x800B0100, shows as error 2148204800.
        throw InstallerError("The installer's signature is not trusted", static_cast<std::uint32_t>(status));
    }
}

void OpenInstaller::start(const std::wstring& arguments) const {
    // The program is named explicitly, so the command line's first word is only its
    // conventional argv[0]; quoted because temp paths may hold spaces.
    std::wstring line = L"\"" + _path + L"\"";
    // Arguments are appended as given, so the caller does any quoting inside them.
    if (!arguments.empty()) line += L" " + arguments;
    // CreateProcessW may write into its command line, so it gets a mutable, null-terminated copy.
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // FALSE keeps our inheritable handles out of the new process. Closing its two handles
    // afterwards does not end it.
    if (!::CreateProcessW(_path.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        throw InstallerError("Could not start the installer", ::GetLastError());
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

}  // namespace platform::win32
