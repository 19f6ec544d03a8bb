#pragma once
// A staged installer held open from its check to its start: the digest is taken from the
// open file and the same open file is started, so swapping the file at its path in
// between changes nothing. Free of Qt.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
namespace platform::win32 {
class OpenInstaller;
}
#endif

namespace hub {

class InstallerFile {
public:
    // Opens a plain file (never through a link) that belongs to this user and that no
    // one else may write. Throws std::runtime_error otherwise.
    static std::unique_ptr<InstallerFile> open(const std::filesystem::path& path);
    ~InstallerFile();
    InstallerFile(const InstallerFile&) = delete;
    InstallerFile& operator=(const InstallerFile&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::uint64_t size() const;
    void rewind();
    // Up to `capacity` bytes from the current position; 0 at the end.
    std::size_t read(std::uint8_t* buffer, std::size_t capacity);

    // Starts the open file as a program with `arguments`, without waiting for it. On
    // Windows its code signature must pass the system's trust check first. Throws when
    // it cannot be started.
    void start(const std::vector<std::string>& arguments);

#ifndef _WIN32
    int descriptor() const { return _fd; }
#endif

private:
    explicit InstallerFile(std::filesystem::path path);

    std::filesystem::path _path;
#ifdef _WIN32
    std::unique_ptr<platform::win32::OpenInstaller> _file;
#else
    int _fd = -1;
#endif
};

// The launch step: receives the verified, still open installer.
using InstallerLauncher = std::function<void(InstallerFile&)>;

// Starts the installer silently ("/S") and ends this process with exit code 0; nothing
// is saved or closed first. A failure to start throws and the process keeps running.
void launchInstallerAndExit(InstallerFile& file);

}  // namespace hub
