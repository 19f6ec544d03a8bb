#include "hub/src/update/download_folder.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <QtCore/QFile>
#include <QtCore/QString>

#include "platform/folders/folders.h"
#include "platform/files/private_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hub {

namespace fs = std::filesystem;

fs::path defaultUpdateDir() {
#ifdef _WIN32
    // The Windows temp folder already lies in the user's own profile.
    return platform::folders::temp() / "zavrik-workspace-update";
#else
    return platform::folders::temp() / ("zavrik-workspace-update-" + std::to_string(::geteuid()));
#endif
}

void ensurePrivateFolder(const fs::path& folder) {
    const std::string shown = folder.string();
#ifdef _WIN32
    std::error_code error;
    fs::create_directories(folder, error);
    // Links and junctions are refused: the folder must be the one named.
    const auto status = fs::symlink_status(folder, error);
    if (error || status.type() != fs::file_type::directory) {
        throw UnsafeFolderError("The update folder is not a plain folder: " + shown);
    }
#else
    if (folder.has_parent_path()) {
        try {
            platform::files::createPrivateFolders(folder.parent_path());
        } catch (const fs::filesystem_error& error) {
            throw UnsafeFolderError(std::string("Cannot create the update folder's parent: ") + error.what());
        }
    }
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        throw UnsafeFolderError("Cannot create the update folder " + shown + ": " +
                                std::generic_category().message(errno));
    }
    // Inspected and fixed through one open handle, so the checks hold for the folder used.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) throw UnsafeFolderError("The update folder is not a plain folder: " + shown);
        throw UnsafeFolderError("Cannot open the update folder " + shown + ": " + std::generic_category().message(errno));
    }
    struct stat info {};
    const bool inspected = ::fstat(fd, &info) == 0;
    const bool ours = inspected && info.st_uid == ::geteuid();
    // Ours and not a link: close it to others. Files they may have left inside are
    // refused when opened (see InstallerFile).
    const bool closed = ours && ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0 || ::fchmod(fd, S_IRWXU) == 0);
    ::close(fd);
    if (!inspected) throw UnsafeFolderError("Cannot inspect the update folder " + shown);
    if (!ours) throw UnsafeFolderError("The update folder belongs to another user: " + shown);
    if (!closed) throw UnsafeFolderError("Cannot close the update folder to other users: " + shown);
#endif
}

void createExclusive(const fs::path& file) {
    QFile created(QString::fromStdU16String(file.u16string()));
    // NewOnly is an exclusive create (O_EXCL, CREATE_NEW): it fails on any existing
    // name, a dangling link included. Executable by the owner, so it can be started.
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        throw std::runtime_error("Cannot create " + file.string() + ": " + created.errorString().toStdString());
    }
}

}  // namespace hub
