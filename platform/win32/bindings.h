#pragma once
// Raw bindings to the few Windows functions the workspace calls directly: the
// data-protection pair and the file and named-pipe functions. Each library is loaded by
// name on the first use of any of its functions and each function is looked up on its own
// first use; both stay for the rest of the run. Free of Qt; compiled only on Windows.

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

}  // namespace platform::win32
