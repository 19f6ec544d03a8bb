/*
 * Decides whether the greeting sheet is due and builds its content. takeWhatsNew() ties the steps
 * together: it checks the stored version, notes whether one was stored at all, records the current
 * one and then builds the sheet. Embedded, it returns before touching the preferences.
 */
#include "radar/features/whats_new/whats_new.h"

#include "radar/app/radar_container.h"

namespace radar {

bool shouldShowWhatsNew(const platform::prefs::Prefs& preferences) {
    // Compared as optionals, so a missing value differs and the sheet is due. It is a test of
    // equality, not of order: a newer stored version also makes it due.
    return preferences.getString(kWhatsNewKey) != std::optional<std::string>(kWhatsNewVersion);
}

WhatsNewSheet whatsNewSheet(bool returning) {
    WhatsNewSheet sheet;
    sheet.returning = returning;
    sheet.title = returning ? "What's new in Radar" : "Welcome to Radar";
    sheet.subtitle = returning ? "A clean slate, and alerts only for what matters."
                               : "Advisories that affect our sites and projects, in one calm list.";
    // First-time users get these four tour points and then the three below, seven in all;
    // returning users get just the three. The assignment replaces the whole list, so it must come
    // before the push_back calls.
    if (!returning) {
        sheet.points = {
            {"priority", "critical", "Needs action", "What to fix, where, and the exact version to move to."},
            {"swipe-right", "ok", "Acknowledge from a card's menu",
             "Right-click a card, or press the Menu key on it. It moves to Watching."},
            {"swipe-left", "headsUp", "Snooze from the same menu",
             "For 24 hours, 3 days or a week. Undo is one click."},
            {"summary", "important", "Digest", "Today and this week at a glance."},
        };
    }
    sheet.points.push_back({"done-all", "ok", "Mark everything as seen",
                            "In the \u2022\u2022\u2022 menu: clear the backlog in one step. Undo is one click."});
    sheet.points.push_back({"new", "important", "New / All",
                            "New shows only what arrived or really changed since you last looked."});
    sheet.points.push_back({"bell", "critical", "Alerts that matter",
                            "New advisories, and real updates: fix released, severity raised, actively exploited, "
                            "or a fixed problem coming back."});
    return sheet;
}

std::optional<WhatsNewSheet> takeWhatsNew(RadarContainer& container) {
    if (container.isEmbedded()) return std::nullopt;
    platform::prefs::Prefs& preferences = container.sharedPreferences();
    if (!shouldShowWhatsNew(preferences)) return std::nullopt;
    // Must be read before the version is stored: afterwards the key exists for everyone, and a
    // first-time user would be greeted as a returning one.
    const bool returning = preferences.containsKey(kWhatsNewKey);
    preferences.setString(kWhatsNewKey, kWhatsNewVersion);
    return whatsNewSheet(returning);
}

}  // namespace radar
