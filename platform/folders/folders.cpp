/*
 * Builds per-user paths from the environment and Qt without creating anything. The application's
 * names must be set before applicationSupport is called, since they become part of its path.
 */
#include "platform/folders/folders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

namespace platform::folders {

namespace fs = std::filesystem;

namespace {
fs::path toPath(const QString& s) {
    return fs::path(s.toStdU16String());
}
}  // namespace

fs::path applicationSupport() {
    // The XDG rules say a relative value is invalid and must be ignored.
    fs::path base;
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        base = toPath(xdg);
    } else {
        base = toPath(QDir::homePath()) / ".local" / "share";
    }
    const QString company = QCoreApplication::organizationName();
    const QString product = QCoreApplication::applicationName();
    // An empty name adds no level: base "/data" with names "Org" and "App" gives "/data/Org/App",
    // without "Org" just "/data/App".
    if (!company.isEmpty()) base /= toPath(company);
    if (!product.isEmpty()) base /= toPath(product);
    return base;
}

fs::path documents() {
    return toPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

fs::path temp() {
    return toPath(QDir::tempPath());
}

}  // namespace platform::folders
