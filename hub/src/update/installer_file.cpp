/*
 * Keeps an installer file open from the checks made on it until it is started as a program. The
 * constructor is private, so objects come from open(); a caller then rewinds and reads to take a
 * digest and calls start on the same object. On Windows the calls pass on to a platform class,
 * elsewhere they work on a file descriptor that the object owns and closes. The launch function at
 * the end joins a silent start to the end of this process.
 */
#include "hub/src/update/installer_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include "platform/win32/installer.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;
#endif

namespace hub {

InstallerFile::InstallerFile(std::filesystem::path path) : _path(std::move(path)) {}

#ifdef _WIN32

std::unique_ptr<InstallerFile> InstallerFile::open(const std::filesystem::path& path) {
    std::unique_ptr<InstallerFile> file(new InstallerFile(path));
    file->_file = std::make_unique<platform::win32::OpenInstaller>(path.wstring());
    return file;
}

// Defined here, where the platform class is complete: the header just forward-declares it, and
// unique_ptr needs the full type to delete it.
InstallerFile::~InstallerFile() = default;

std::uint64_t InstallerFile::size() const { return _file->size(); }

void InstallerFile::rewind() { _file->rewind(); }

std::size_t InstallerFile::read(std::uint8_t* buffer, std::size_t capacity) { return _file->read(buffer, capacity); }

void InstallerFile::start(const std::vector<std::string>& arguments) {
    // Comes before the start, so a throw here leaves nothing launched.
    _file->verifySignature();
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += L' ';
        line.append(argument.begin(), argument.end());  // ASCII switches such as "/S"
    }
    _file->start(line);
}

#else

namespace {
// The code is a parameter because the posix_spawn functions return their error instead of setting
// errno.
[[noreturn]] void fail(const std::string& what, int code) {
    throw std::system_error(code, std::generic_category(), what);
}
}  // namespace

std::unique_ptr<InstallerFile> InstallerFile::open(const std::filesystem::path& path) {
    // Non-blocking, so a planted pipe cannot hang the open; plain files ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail("Cannot open the installer " + path.string(), errno);
    std::unique_ptr<InstallerFile> file(new InstallerFile(path));
    // Stored before the checks below, so the destructor closes the descriptor when one of them
    // throws.
    file->_fd = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("Cannot inspect the installer", errno);
    if (!S_ISREG(info.st_mode)) throw std::runtime_error("The installer is not a plain file");
    // Mode 0644 passes, while 0664 and 0666 are refused for their group or other write bit.
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw std::runtime_error("The installer may be changed by another user");
    }
    return file;
}

InstallerFile::~InstallerFile() {
    if (_fd >= 0) ::close(_fd);
}

std::uint64_t InstallerFile::size() const {
    struct stat info {};
    if (::fstat(_fd, &info) != 0) fail("Cannot inspect the installer", errno);
    return static_cast<std::uint64_t>(info.st_size);
}

void InstallerFile::rewind() {
    if (::lseek(_fd, 0, SEEK_SET) != 0) fail("Cannot rewind the installer", errno);
}

std::size_t InstallerFile::read(std::uint8_t* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(_fd, buffer, capacity);
        // A short read is returned as it is, so callers must go on until 0; a read interrupted by
        // a signal is repeated.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) fail("Cannot read the installer", errno);
    }
}

void InstallerFile::start(const std::vector<std::string>& arguments) {
    // Started through the open descriptor, never by its path again. The child keeps the
    // descriptor (dup2 onto itself clears close-on-exec there), so a script's interpreter
    // can still read the file it was started from.
    const std::string self = "/proc/self/fd/" + std::to_string(_fd);
    std::string name = _path.string();
    // argv needs writable character pointers, so these copies own the bytes and must live until
    // the spawn call returns.
    std::vector<std::string> owned = arguments;
    std::vector<char*> argv;
    argv.push_back(name.data());
    for (auto& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (const int code = ::posix_spawn_file_actions_init(&actions); code != 0) fail("Cannot start the installer", code);
    int code = ::posix_spawn_file_actions_adddup2(&actions, _fd, _fd);
    pid_t child = 0;
    if (code == 0) code = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (code != 0) fail("Cannot start the installer", code);
}

#endif

void launchInstallerAndExit(InstallerFile& file) {
    file.start({"/S"});
    // _Exit runs no destructors or atexit handlers and may leave stdio buffers unwritten, so they
    // are flushed first.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace hub
