#pragma once
// The standalone app's greeting: a tour for a first-time user and what changed for a
// returning one, shown once per version of the sheet.

#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/prefs.h"

namespace radar {

class RadarContainer;

inline constexpr const char* kWhatsNewKey = "whats_new.seen";
inline constexpr const char* kWhatsNewVersion = "1.1.0";

struct WhatsNewPoint {
    std::string icon;
    // "critical", "ok", "headsUp" or "important" of the severity colours.
    std::string colour;
    std::string title;
    std::string text;
};

struct WhatsNewSheet {
    bool returning = false;
    std::string title;
    std::string subtitle;
    std::vector<WhatsNewPoint> points;
};

// True unless the stored version is exactly this sheet's.
bool shouldShowWhatsNew(const platform::prefs::Prefs& preferences);
// The sheet for a first-time or a returning user.
WhatsNewSheet whatsNewSheet(bool returning);
// Standalone only: when the sheet is due, stores its version first (so a sheet closed in
// any way, or an app stopped while it shows, counts as seen) and answers it.
std::optional<WhatsNewSheet> takeWhatsNew(RadarContainer& container);

}  // namespace radar
