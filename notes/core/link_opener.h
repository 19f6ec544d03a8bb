#pragma once
// Opening links from notes and servers in the browser: only http and https links go out;
// any other scheme, an unreadable link or a platform failure answers false.

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

class QUrl;

namespace notes {

// `platformOpen` asks the desktop to open the URL (default: QDesktopServices::openUrl).
std::function<QCoro::Task<bool>(std::string)> makeLinkOpener(std::function<bool(const QUrl&)> platformOpen = {});

}  // namespace notes
