/*
 * Builds the addresses of this build from macros the build has to define, and opens web links
 * outside the app. Page addresses go through one joining function and host names through one
 * parser.
 */
#include "budget/app/env.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#if !defined(ZAVRIK_IDENTITY_URL) || !defined(ZAVRIK_BUDGET_URL) || !defined(ZAVRIK_BUDGET_SITE_URL) || \
    !defined(ZAVRIK_PRIVACY_EMAIL)
#error "the server origins must be defined by the build"
#endif

namespace budget {

std::string Env::accountUrl() { return accountUrlOf(ZAVRIK_IDENTITY_URL); }

std::string Env::accountUrlOf(std::string base) { return pageUrlOf(std::move(base), "/account"); }

std::string Env::siteUrl(std::string page) { return pageUrlOf(ZAVRIK_BUDGET_SITE_URL, std::move(page)); }

std::string Env::pageUrlOf(std::string base, std::string page) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Adds no slash of its own, so `page` has to bring one: "base//" with "/account" gives
    // "base/account".
    return base + page;
}

std::string Env::privacyEmail() { return ZAVRIK_PRIVACY_EMAIL; }

std::string Env::serverHost() { return hostOf(ZAVRIK_BUDGET_URL); }

std::string Env::identityHost() { return hostOf(ZAVRIK_IDENTITY_URL); }

std::string Env::hostOf(const std::string& origin) {
    return QUrl(QString::fromStdString(origin), QUrl::StrictMode).host().toStdString();
}

LinkOpener makeLinkOpener(std::function<bool(const std::string&)> launch) {
    if (!launch) {
        launch = [](const std::string& link) {
            return QDesktopServices::openUrl(QUrl(QString::fromStdString(link), QUrl::StrictMode));
        };
    }
    // The body has no co_await, so it has finished with the captured `launch` when the call
    // returns; the lambda need not outlive the task.
    return [launch](std::string link) -> QCoro::Task<bool> {
        try {
            const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            // The host test also turns away text such as "https:page", which has the right scheme
            // but names no server.
            if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) co_return false;
            co_return launch(link);
        } catch (...) {
            co_return false;
        }
    };
}

}  // namespace budget
