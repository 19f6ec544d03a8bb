/*
 * Calls a small set of Windows functions through pointers found at run time, with compile-time
 * checks that the hand-written types agree with the system headers. Each wrapper keeps its pointer
 * in a function-local static, filled by lookup from a module that is itself loaded on first use.
 * Failure at either stage throws LoaderError. Once the pointer is there, arguments and results
 * pass through unchanged, so a failing system call shows in the return value and the caller must
 * test it and then ask getLastError.
 */
#include "platform/win32/bindings.h"

#include <cstddef>
#include <type_traits>

#include <windows.h>
#include <wincrypt.h>

namespace platform::win32 {

// The callers hand our struct straight to the system.
static_assert(sizeof(DataBlob) == sizeof(DATA_BLOB));
// Equal sizes alone would not reveal members in the wrong place, so the offsets are compared too.
static_assert(offsetof(DataBlob, cbData) == offsetof(DATA_BLOB, cbData));
static_assert(offsetof(DataBlob, pbData) == offsetof(DATA_BLOB, pbData));
// Handles are integers here and pointers in the Windows headers; calling through the retyped
// signatures depends on both having the same width.
static_assert(sizeof(Handle) == sizeof(HANDLE));
static_assert(sizeof(std::uint32_t) == sizeof(DWORD));
static_assert(sizeof(std::int32_t) == sizeof(BOOL));
static_assert(sizeof(TokenUser) == sizeof(TOKEN_USER));
// Our struct is flat while TOKEN_USER nests these members inside User, hence the longer path on
// the system's side.
static_assert(offsetof(TokenUser, sid) == offsetof(TOKEN_USER, User.Sid));
static_assert(offsetof(TokenUser, attributes) == offsetof(TOKEN_USER, User.Attributes));
// The header spells these values as plain numbers so that it need not include windows.h; a
// mistyped one stops the build here.
static_assert(kProcessQueryLimitedInformation == PROCESS_QUERY_LIMITED_INFORMATION);
static_assert(kTokenQuery == TOKEN_QUERY);
// The leading :: selects the Windows enumerator, because plain TokenUser in this namespace is our
// own struct.
static_assert(kTokenUserClass == ::TokenUser);
static_assert(kWinLocalSystemSid == WinLocalSystemSid);

// The code is kept twice, as a number for code() and in the message, where 127 adds " (error
// 127)".
LoaderError::LoaderError(const std::string& what, std::uint32_t code)
    : std::runtime_error(what + " (error " + std::to_string(code) + ")"), _code(code) {}

namespace {

using LocalFreeFn = std::intptr_t(WINAPI*)(void*);
using CryptProtectDataFn = std::int32_t(WINAPI*)(DataBlob*, const wchar_t*, DataBlob*, void*, void*,
                                                 std::uint32_t, DataBlob*);
using CryptUnprotectDataFn = std::int32_t(WINAPI*)(DataBlob*, wchar_t**, DataBlob*, void*, void*, std::uint32_t,
                                                   DataBlob*);
using CreateFileFn = Handle(WINAPI*)(const wchar_t*, std::uint32_t, std::uint32_t, void*, std::uint32_t,
                                     std::uint32_t, Handle);
using WriteFileFn = std::int32_t(WINAPI*)(Handle, const std::uint8_t*, std::uint32_t, std::uint32_t*, void*);
using ReadFileFn = std::int32_t(WINAPI*)(Handle, std::uint8_t*, std::uint32_t, std::uint32_t*, void*);
using PeekNamedPipeFn = std::int32_t(WINAPI*)(Handle, void*, std::uint32_t, std::uint32_t*, std::uint32_t*,
                                              std::uint32_t*);
using CloseHandleFn = std::int32_t(WINAPI*)(Handle);
using GetLastErrorFn = std::uint32_t(WINAPI*)();
using GetNamedPipeServerProcessIdFn = std::int32_t(WINAPI*)(Handle, std::uint32_t*);
using OpenProcessFn = Handle(WINAPI*)(std::uint32_t, std::int32_t, std::uint32_t);
using GetCurrentProcessFn = Handle(WINAPI*)();
using OpenProcessTokenFn = std::int32_t(WINAPI*)(Handle, std::uint32_t, Handle*);
using GetTokenInformationFn = std::int32_t(WINAPI*)(Handle, std::uint32_t, void*, std::uint32_t, std::uint32_t*);
using IsWellKnownSidFn = std::int32_t(WINAPI*)(void*, std::uint32_t);
using EqualSidFn = std::int32_t(WINAPI*)(void*, void*);

// `printable` repeats the name in narrow characters because the exception text cannot take the
// wide one.
HMODULE load(const wchar_t* name, const char* printable) {
    HMODULE module = ::LoadLibraryW(name);
    if (!module) throw LoaderError(std::string("Could not load ") + printable, ::GetLastError());
    return module;
}

// Function-local statics give the load-once-per-run rule and are safe from any thread; a
// failed load throws out of the initialiser, so the next call tries again.
HMODULE kernel32() {
    static const HMODULE module = load(L"kernel32.dll", "kernel32.dll");
    return module;
}

// Follows the same rule as kernel32(). The module is never released, since the pointers cached by
// the wrappers lead into it.
HMODULE advapi32() {
    static const HMODULE module = load(L"advapi32.dll", "advapi32.dll");
    return module;
}

HMODULE crypt32() {
    static const HMODULE module = load(L"crypt32.dll", "crypt32.dll");
    return module;
}

// Fn cannot be deduced, so the caller names it. The cast accepts whatever signature it is given;
// the SameShape assertions below are what tie each alias to the real function.
template <typename Fn>
Fn lookup(HMODULE module, const char* exportName) {
    FARPROC address = ::GetProcAddress(module, exportName);
    if (!address) throw LoaderError(std::string("Could not find ") + exportName, ::GetLastError());
    // Through the generic function type, which converts to every other without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

// Same number of arguments and the same width of the result and of each argument: the
// hand-written signatures must line up with the system's own declarations.
template <typename A, typename B>
struct SameShape : std::false_type {};
// Chosen for two function pointers with fixed parameter lists; other types fall back to the false
// primary template.
template <typename R1, typename... A1, typename R2, typename... A2>
struct SameShape<R1 (*)(A1...), R2 (*)(A2...)> {
    // The branch must be `if constexpr`: expanding two packs of different lengths together does
    // not compile, so the fold may be instantiated only when the counts agree.
    static constexpr bool widths() {
        if constexpr (sizeof...(A1) != sizeof...(A2)) {
            return false;
        } else {
            // Compares widths and nothing more, so DataBlob* matches DATA_BLOB* and a signedness
            // difference passes. With no parameters, as for GetLastError, the fold gives its
            // closing `true`.
            return ((sizeof(A1) == sizeof(A2)) && ... && true);
        }
    }
    static constexpr bool value = sizeof(R1) == sizeof(R2) && widths();
};

// decltype reads the declared type without using the function, so these checks create no link-time
// import. A new binding needs its own line here, or a wrong parameter list would go unnoticed
// until the call.
static_assert(SameShape<LocalFreeFn, decltype(&::LocalFree)>::value);
static_assert(SameShape<CryptProtectDataFn, decltype(&::CryptProtectData)>::value);
static_assert(SameShape<CryptUnprotectDataFn, decltype(&::CryptUnprotectData)>::value);
static_assert(SameShape<CreateFileFn, decltype(&::CreateFileW)>::value);
static_assert(SameShape<WriteFileFn, decltype(&::WriteFile)>::value);
static_assert(SameShape<ReadFileFn, decltype(&::ReadFile)>::value);
static_assert(SameShape<PeekNamedPipeFn, decltype(&::PeekNamedPipe)>::value);
static_assert(SameShape<CloseHandleFn, decltype(&::CloseHandle)>::value);
static_assert(SameShape<GetLastErrorFn, decltype(&::GetLastError)>::value);
static_assert(SameShape<GetNamedPipeServerProcessIdFn, decltype(&::GetNamedPipeServerProcessId)>::value);
static_assert(SameShape<OpenProcessFn, decltype(&::OpenProcess)>::value);
static_assert(SameShape<GetCurrentProcessFn, decltype(&::GetCurrentProcess)>::value);
static_assert(SameShape<OpenProcessTokenFn, decltype(&::OpenProcessToken)>::value);
static_assert(SameShape<GetTokenInformationFn, decltype(&::GetTokenInformation)>::value);
static_assert(SameShape<IsWellKnownSidFn, decltype(&::IsWellKnownSid)>::value);
static_assert(SameShape<EqualSidFn, decltype(&::EqualSid)>::value);

}  // namespace

// Returns 0 when the memory was freed; on failure the same pointer comes back.
std::intptr_t localFree(void* memory) {
    static const auto fn = lookup<LocalFreeFn>(kernel32(), "LocalFree");
    return fn(memory);
}

// On success the system allocates output->pbData, and the caller must hand it to localFree. A zero
// result means failure.
std::int32_t cryptProtectData(DataBlob* input, const wchar_t* description, DataBlob* entropy, void* reserved,
                              void* prompt, std::uint32_t flags, DataBlob* output) {
    static const auto fn = lookup<CryptProtectDataFn>(crypt32(), "CryptProtectData");
    return fn(input, description, entropy, reserved, prompt, flags, output);
}

// The output is owned as in cryptProtectData. `description` may be null when the caller does not
// want the stored text; if it is requested, that string needs localFree as well.
std::int32_t cryptUnprotectData(DataBlob* input, wchar_t** description, DataBlob* entropy, void* reserved,
                                void* prompt, std::uint32_t flags, DataBlob* output) {
    static const auto fn = lookup<CryptUnprotectDataFn>(crypt32(), "CryptUnprotectData");
    return fn(input, description, entropy, reserved, prompt, flags, output);
}

// Failure is kInvalidHandle, not 0, unlike openProcess; testing for 0 would miss it.
Handle createFile(const wchar_t* path, std::uint32_t access, std::uint32_t shareMode, void* securityAttributes,
                  std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes, Handle templateFile) {
    static const auto fn = lookup<CreateFileFn>(kernel32(), "CreateFileW");
    return fn(path, access, shareMode, securityAttributes, creationDisposition, flagsAndAttributes, templateFile);
}

// The length is 32 bits wide, so a larger buffer has to be written in pieces. `bytesWritten` may
// be null only when `overlapped` is given.
std::int32_t writeFile(Handle file, const std::uint8_t* buffer, std::uint32_t bytesToWrite,
                       std::uint32_t* bytesWritten, void* overlapped) {
    static const auto fn = lookup<WriteFileFn>(kernel32(), "WriteFile");
    return fn(file, buffer, bytesToWrite, bytesWritten, overlapped);
}

// Success with zero in `bytesRead` marks the end of an ordinary file, so a read loop has to check
// the count as well as the result.
std::int32_t readFile(Handle file, std::uint8_t* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                      void* overlapped) {
    static const auto fn = lookup<ReadFileFn>(kernel32(), "ReadFile");
    return fn(file, buffer, bytesToRead, bytesRead, overlapped);
}

// Leaves the data in the pipe. A null buffer of size 0 asks just for the counts, which lets a
// caller avoid a blocking read.
std::int32_t peekNamedPipe(Handle pipe, void* buffer, std::uint32_t bufferSize, std::uint32_t* bytesRead,
                           std::uint32_t* totalBytesAvailable, std::uint32_t* bytesLeftThisMessage) {
    static const auto fn = lookup<PeekNamedPipeFn>(kernel32(), "PeekNamedPipe");
    return fn(pipe, buffer, bufferSize, bytesRead, totalBytesAvailable, bytesLeftThisMessage);
}

// Handles from createFile, openProcess and openProcessToken belong to the caller and are closed
// here once.
std::int32_t closeHandle(Handle handle) {
    static const auto fn = lookup<CloseHandleFn>(kernel32(), "CloseHandle");
    return fn(handle);
}

// Ask for the code before using another wrapper: the first use of one may load and look up, which
// can replace the pending code, and only this function restores it.
std::uint32_t getLastError() {
    // The first call comes right after a failure; loading and lookup must not overwrite
    // the code it is asked for.
    static const auto fn = [] {
        const DWORD pending = ::GetLastError();
        const auto found = lookup<GetLastErrorFn>(kernel32(), "GetLastError");
        ::SetLastError(pending);
        return found;
    }();
    // On the first call this reads the restored value: if 5 was pending before the lookup, 5 is
    // returned.
    return fn();
}

std::int32_t getNamedPipeServerProcessId(Handle pipe, std::uint32_t* serverProcessId) {
    static const auto fn = lookup<GetNamedPipeServerProcessIdFn>(kernel32(), "GetNamedPipeServerProcessId");
    return fn(pipe, serverProcessId);
}

Handle openProcess(std::uint32_t desiredAccess, std::int32_t inheritHandle, std::uint32_t processId) {
    static const auto fn = lookup<OpenProcessFn>(kernel32(), "OpenProcess");
    return fn(desiredAccess, inheritHandle, processId);
}

// The pseudo handle has the value -1, the same as kInvalidHandle, so it must not be tested as if
// it came from createFile.
Handle getCurrentProcess() {
    static const auto fn = lookup<GetCurrentProcessFn>(kernel32(), "GetCurrentProcess");
    return fn();
}

// The process handle needs the kProcessQueryLimitedInformation right. The token written on success
// is a real handle that the caller closes with closeHandle.
std::int32_t openProcessToken(Handle process, std::uint32_t desiredAccess, Handle* token) {
    static const auto fn = lookup<OpenProcessTokenFn>(advapi32(), "OpenProcessToken");
    return fn(process, desiredAccess, token);
}

// The size of a user record varies with its SID, so callers usually ask with length 0 first and
// allocate what `returnLength` reports. The `sid` in a TokenUser points into that same buffer,
// which must outlive its use.
std::int32_t getTokenInformation(Handle token, std::uint32_t informationClass, void* information,
                                 std::uint32_t informationLength, std::uint32_t* returnLength) {
    static const auto fn = lookup<GetTokenInformationFn>(advapi32(), "GetTokenInformation");
    return fn(token, informationClass, information, informationLength, returnLength);
}

std::int32_t isWellKnownSid(void* sid, std::uint32_t wellKnownSidType) {
    static const auto fn = lookup<IsWellKnownSidFn>(advapi32(), "IsWellKnownSid");
    return fn(sid, wellKnownSidType);
}

// Nonzero means equal. Both arguments must point to valid SIDs, so check the calls that supplied
// them first.
std::int32_t equalSid(void* sid1, void* sid2) {
    static const auto fn = lookup<EqualSidFn>(advapi32(), "EqualSid");
    return fn(sid1, sid2);
}

}  // namespace platform::win32
