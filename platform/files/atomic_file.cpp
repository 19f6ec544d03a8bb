/*
 * Reads and replaces whole files so that the old contents stay until the new ones are on disk. A
 * write goes in a fixed order: make the folder, fill a temporary file beside the target, flush it,
 * close it, rename it over the target. A failed write, flush or rename removes the temporary file
 * and throws. The temporary name depends on the target alone, so two writes of one file must not
 * overlap.
 */
#include "platform/files/atomic_file.h"

#include <cerrno>
#include <system_error>

#include <QtCore/QFile>

#include "platform/files/private_files.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform::files {

namespace fs = std::filesystem;

namespace {

// The error code is io_error whatever went wrong; Qt's own text in the message tells the cases
// apart.
[[noreturn]] void fail(const std::string& what, const QFile& f, const fs::path& file) {
    throw fs::filesystem_error(what + ": " + f.errorString().toStdString(), file,
                               std::make_error_code(std::errc::io_error));
}

QString qtPath(const fs::path& p) {
    return QString::fromStdU16String(p.u16string());
}

bool syncToDisk(int fd) {
#ifdef _WIN32
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

}  // namespace

// The suffix goes after the extension: "a.json" gives "a.json.tmp". Being in the same folder keeps
// the rename within one file system.
fs::path tempSibling(const fs::path& file) {
    fs::path tmp = file;
    tmp += ".tmp";
    return tmp;
}

std::optional<std::string> readIfExists(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        if (ec) throw fs::filesystem_error("Could not inspect file", file, ec);
        return std::nullopt;
    }
    QFile f(qtPath(file));
    if (!f.open(QIODevice::ReadOnly)) fail("Could not open file", f, file);
    const QByteArray bytes = f.readAll();
    // readAll returns what it got even when reading breaks off, so only the error state tells a
    // short read from the end.
    if (f.error() != QFileDevice::NoError) fail("Could not read file", f, file);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void writeAtomically(const fs::path& file, std::string_view bytes) {
    // A bare file name has no parent path, and then there is no folder to make.
    if (file.has_parent_path()) createPrivateFolders(file.parent_path());
    const fs::path tmp = tempSibling(file);
    {
        QFile f(qtPath(tmp));
        // Private to the user from the first byte: these files hold a person's settings and keys.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly)) fail("Could not create file", f, tmp);
        // A left-over temporary file keeps the mode it was made with.
        f.setPermissions(ownerOnly);
        const auto size = static_cast<qint64>(bytes.size());
        // The flush hands Qt's buffer to the system; syncToDisk can only force out what the system
        // already holds.
        if (f.write(bytes.data(), size) != size || !f.flush()) {
            f.close();
            std::error_code ignored;
            fs::remove(tmp, ignored);
            fail("Could not write file", f, tmp);
        }
        if (!syncToDisk(f.handle())) {
            // errno is taken first, as the close and remove below may overwrite it.
            const std::error_code ec(errno, std::generic_category());
            f.close();
            std::error_code ignored;
            fs::remove(tmp, ignored);
            throw fs::filesystem_error("Could not flush file to disk", tmp, ec);
        }
    }
    std::error_code ec;
    // The block above has closed the file by now; on Windows an open handle can block the rename.
    fs::rename(tmp, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw fs::filesystem_error("Could not replace file", tmp, file, ec);
    }
}

}  // namespace platform::files
