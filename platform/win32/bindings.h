#pragma once
// Raw bindings to the few Windows functions the workspace calls directly: the
// data-protection pair, the file and named-pipe functions, and the process-token functions
// that tell who serves a pipe. Each library is loaded by name on the first use of any of
// its functions and each function is looked up on its own first use; both stay for the
// rest of the run. Free of Qt; compiled only on Windows.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform::win32 {

// DATA_BLOB as Windows lays it out.
struct DataBlob {
    std::uint32_t cbData;
    std::uint8_t* pbData;
};

// Handles travel as pointer-sized integers.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

// A library that would not load or an export that was not found; `code` is the loader's
// error code.
class LoaderError : public std::runtime_error {
public:
    LoaderError(const std::string& what, std::uint32_t code);
    std::uint32_t code() const { return _code; }

private:
    std::uint32_t _code;
};

// kernel32.dll "LocalFree".
std::intptr_t localFree(void* memory);

// crypt32.dll "CryptProtectData".
std::int32_t cryptProtectData(DataBlob* input, const wchar_t* description, DataBlob* entropy, void* reserved,
                              void* prompt, std::uint32_t flags, DataBlob* output);

// crypt32.dll "CryptUnprotectData".
std::int32_t cryptUnprotectData(DataBlob* input, wchar_t** description, DataBlob* entropy, void* reserved,
                                void* prompt, std::uint32_t flags, DataBlob* output);

// kernel32.dll "CreateFileW".
Handle createFile(const wchar_t* path, std::uint32_t access, std::uint32_t shareMode, void* securityAttributes,
                  std::uint32_t creationDisposition, std::uint32_t flagsAndAttributes, Handle templateFile);

// kernel32.dll "WriteFile".
std::int32_t writeFile(Handle file, const std::uint8_t* buffer, std::uint32_t bytesToWrite,
                       std::uint32_t* bytesWritten, void* overlapped);

// kernel32.dll "ReadFile".
std::int32_t readFile(Handle file, std::uint8_t* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                      void* overlapped);

// kernel32.dll "PeekNamedPipe".
std::int32_t peekNamedPipe(Handle pipe, void* buffer, std::uint32_t bufferSize, std::uint32_t* bytesRead,
                           std::uint32_t* totalBytesAvailable, std::uint32_t* bytesLeftThisMessage);

// kernel32.dll "CloseHandle".
std::int32_t closeHandle(Handle handle);

// kernel32.dll "GetLastError".
std::uint32_t getLastError();

// For checking whose process serves a pipe.

// TOKEN_USER as Windows lays it out: the user's SID and its attributes.
struct TokenUser {
    void* sid;
    std::uint32_t attributes;
};

inline constexpr std::uint32_t kProcessQueryLimitedInformation = 0x1000;
inline constexpr std::uint32_t kTokenQuery = 0x0008;
inline constexpr std::uint32_t kTokenUserClass = 1;      // TOKEN_INFORMATION_CLASS TokenUser
inline constexpr std::uint32_t kWinLocalSystemSid = 22;  // WELL_KNOWN_SID_TYPE WinLocalSystemSid

// kernel32.dll "GetNamedPipeServerProcessId".
std::int32_t getNamedPipeServerProcessId(Handle pipe, std::uint32_t* serverProcessId);

// kernel32.dll "OpenProcess"; returns 0 on failure.
Handle openProcess(std::uint32_t desiredAccess, std::int32_t inheritHandle, std::uint32_t processId);

// kernel32.dll "GetCurrentProcess"; a pseudo handle that needs no closing.
Handle getCurrentProcess();

// advapi32.dll "OpenProcessToken".
std::int32_t openProcessToken(Handle process, std::uint32_t desiredAccess, Handle* token);

// advapi32.dll "GetTokenInformation".
std::int32_t getTokenInformation(Handle token, std::uint32_t informationClass, void* information,
                                 std::uint32_t informationLength, std::uint32_t* returnLength);

// advapi32.dll "IsWellKnownSid".
std::int32_t isWellKnownSid(void* sid, std::uint32_t wellKnownSidType);

// advapi32.dll "EqualSid".
std::int32_t equalSid(void* sid1, void* sid2);

}  // namespace platform::win32
