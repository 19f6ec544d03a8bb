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
};

// Opens a link in the default browser and answers whether it was handed over. Only
// "http" and "https" links are opened; any other link, or any failure, gives false.
using LinkOpener = std::function<QCoro::Task<bool>(std::string link)>;
// `launch` does the opening (default: the desktop's URL handler).
LinkOpener makeLinkOpener(std::function<bool(const std::string&)> launch = {});

}  // namespace budget
