/*
 * Hands a link to the system only if it parses strictly as http or https with a host; openLink
 * runs that test itself and turns an exception into false.
 */
#include "radar/app/link_opener.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace radar {

bool isOpenableLink(const std::string& uri) {
    const QUrl url(QString::fromStdString(uri), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

bool openLink(const std::string& uri) {
    if (!isOpenableLink(uri)) return false;
    try {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(uri), QUrl::StrictMode));
    } catch (...) {
        return false;
    }
}

}  // namespace radar
