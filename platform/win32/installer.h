#pragma once
// A downloaded installer held open from its check to its start: nobody else may write,
// rename or delete it meanwhile, so the bytes that were checked are the bytes that start.
// Free of Qt; compiled only on Windows.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform::win32 {

// A Windows call that failed; `code` is its error code.
class InstallerError : public std::runtime_error {
public:
    InstallerError(const std::string& what, std::uint32_t code);
    std::uint32_t code() const { return _code; }

private:
    std::uint32_t _code;
};

class OpenInstaller {
public:
    // Opens `path` for reading with only reading shared; refuses links, junctions and
    // anything but a plain file. Throws InstallerError.
    explicit OpenInstaller(const std::wstring& path);
    ~OpenInstaller();
    OpenInstaller(const OpenInstaller&) = delete;
    OpenInstaller& operator=(const OpenInstaller&) = delete;

    const std::wstring& path() const { return _path; }
    std::uint64_t size() const;
    void rewind();
    // Up to `capacity` bytes from the current position; 0 at the end.
    std::size_t read(std::uint8_t* buffer, std::size_t capacity);

    // The system's trust check of the file's code signature (WinVerifyTrust on the open
    // handle); throws InstallerError when the signature is missing or not trusted.
    void verifySignature() const;

    // Starts the file as a program with `arguments` after the command line's program
    // name, without waiting for it. The handle stays open until this object dies, so the
    // file cannot change between the check and the start. Throws InstallerError.
    void start(const std::wstring& arguments) const;

private:
    std::wstring _path;
    void* _handle;
};

}  // namespace platform::win32
