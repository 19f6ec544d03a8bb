/*
 * Makes folders and files that only their owner can open, and closes a whole existing tree. On
 * POSIX systems the mode is given in the creating call itself, then set again for folders because
 * the umask can remove bits from it.
 */
#include "platform/files/private_files.h"

#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform::files {

namespace fs = std::filesystem;

// Works from the outermost missing folder inwards: with only "/a" there, "/a/b/c" makes b, then c.
// A root is its own parent, which ends the recursion.
void createPrivateFolders(const fs::path& dir) {
    std::error_code error;
    if (dir.empty() || fs::is_directory(dir, error)) return;
    const fs::path parent = dir.parent_path();
    if (parent != dir) createPrivateFolders(parent);
#ifndef _WIN32
    // Made owner-only from the start, not opened by the umask and closed afterwards.
    if (::mkdir(dir.c_str(), S_IRWXU) != 0) {
        const int err = errno;
        // Already there is fine, whether another process made it or the path ends in a slash: for
        // "/a/b/" the parent "/a/b" was made a moment ago.
        if (err == EEXIST && fs::is_directory(dir, error)) return;
        throw fs::filesystem_error("Could not create the folder", dir, std::error_code(err, std::generic_category()));
    }
    // A umask that takes the owner's own bits leaves less than 0700.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
#else
    fs::create_directory(dir);
#endif
}

void makePrivateFolder(const fs::path& dir) {
    createPrivateFolders(dir);
#ifndef _WIN32
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    std::error_code error;
    // A folder gets its new mode before increment enters it, so one its owner could not read
    // becomes readable in time.
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::none, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        // Asks about the link itself; fs::permissions would follow it and change its target.
        const auto type = it->symlink_status(typeError).type();
        std::error_code ignored;
        if (type == fs::file_type::directory) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::replace, ignored);
        } else if (type == fs::file_type::regular) {
            fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                            ignored);
        }
    }
#endif
}

void createPrivateFile(const fs::path& file) {
#ifndef _WIN32
    // With O_EXCL an existing file or link makes the open fail and stays as it is, mode included.
    // No failure is reported here.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd >= 0) ::close(fd);
#else
    (void)file;
#endif
}

}  // namespace platform::files
