#include "budget/app/env.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#ifndef ZAVRIK_IDENTITY_URL
#error "the server origins must be defined by the build"
#endif

namespace budget {

std::string Env::accountUrl() { return accountUrlOf(ZAVRIK_IDENTITY_URL); }

std::string Env::accountUrlOf(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/account";
}

LinkOpener makeLinkOpener(std::function<bool(const std::string&)> launch) {
    if (!launch) {
        launch = [](const std::string& link) {
            return QDesktopServices::openUrl(QUrl(QString::fromStdString(link), QUrl::StrictMode));
        };
    }
    return [launch](std::string link) -> QCoro::Task<bool> {
        try {
            const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) co_return false;
            co_return launch(link);
        } catch (...) {
            co_return false;
        }
    };
}

}  // namespace budget
