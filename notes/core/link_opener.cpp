/*
 * Builds a coroutine that checks a link, passes it to the platform opener and answers whether that
 * reported success.
 */
#include "notes/core/link_opener.h"

#include <exception>

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace notes {

std::function<QCoro::Task<bool>(std::string)> makeLinkOpener(std::function<bool(const QUrl&)> platformOpen) {
    if (!platformOpen) platformOpen = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return [platformOpen](std::string uri) -> QCoro::Task<bool> {
        // Strict parsing makes a malformed link invalid, where QUrl's tolerant mode would try to
        // repair it and let the repaired form through.
        const QUrl url(QString::fromStdString(uri), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty())
            co_return false;
        bool opened = false;
        try {
            opened = platformOpen(url);
        } catch (const std::exception&) {
            opened = false;
        }
        co_return opened;
    };
}

}  // namespace notes
