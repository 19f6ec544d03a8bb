#pragma once
// Addresses of this build and opening links outside the app.

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

namespace budget {

struct Env {
    // The identity site's account page (ZAVRIK_IDENTITY_URL + "/account").
    static std::string accountUrl();
    // `base` without its trailing slashes, then "/account".
    static std::string accountUrlOf(std::string base);
    // A page of the budget web site (ZAVRIK_BUDGET_SITE_URL + `page`, e.g. "/privacy").
    static std::string siteUrl(std::string page);
    // `base` without its trailing slashes, then `page`.
    static std::string pageUrlOf(std::string base, std::string page);
    // The maker's privacy contact address (ZAVRIK_PRIVACY_EMAIL).
    static std::string privacyEmail();
    // The host name of the budget server this build talks to (ZAVRIK_BUDGET_URL).
    static std::string serverHost();
    // The host name of the identity web site (ZAVRIK_IDENTITY_URL).
    static std::string identityHost();
    // The host of an origin or address; empty when it has none.
    static std::string hostOf(const std::string& origin);
};

// Opens a link in the default browser and answers whether it was handed over. Only
// "http" and "https" links are opened; any other link, or any failure, gives false.
using LinkOpener = std::function<QCoro::Task<bool>(std::string link)>;
// `launch` does the opening (default: the desktop's URL handler).
LinkOpener makeLinkOpener(std::function<bool(const std::string&)> launch = {});

}  // namespace budget
