#include "platform/files/private_files.h"

#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform::files {

namespace fs = std::filesystem;

void makePrivateFolder(const fs::path& dir) {
    fs::create_directories(dir);
#ifndef _WIN32
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::none, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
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
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd >= 0) ::close(fd);
#else
    (void)file;
#endif
}

}  // namespace platform::files
