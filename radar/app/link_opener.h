#pragma once
// Links from the radar server open outside the app only when they are web links.

#include <string>

namespace radar {

// True for an absolute "http" or "https" URI with a host; every other scheme (file:,
// javascript:, search-ms:, …) and a relative link are refused.
bool isOpenableLink(const std::string& uri);

// Asks the system to open the link; false when it is refused above, when nothing can
// open it, or when opening fails.
bool openLink(const std::string& uri);

}  // namespace radar
