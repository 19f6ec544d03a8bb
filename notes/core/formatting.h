#pragma once
// Date, time and age texts of the notes app (English, United States, made by hand), a
// person's initials, and the layout breakpoint and list-pane width. Each text function
// takes the present moment and the time zone, so tests pin both; the short forms use the
// current time and the notes app's local zone.

#include <optional>
#include <string>

#include "platform/sql/date_time.h"

namespace notes {

using platform::sql::Micros;

// "Wed, Mar 4".
std::string dayLabel(Micros t, const date::time_zone* zone);
std::string dayLabel(Micros t);
// "5:08 PM".
std::string timeLabel(Micros t, const date::time_zone* zone);
std::string timeLabel(Micros t);
// "Today", "Tomorrow", "Yesterday" by calendar days from now's date, else dayLabel().
std::string relativeDay(Micros t, Micros now, const date::time_zone* zone);
std::string relativeDay(Micros t);
// "Today 5:08 PM", or "Wed, Mar 4 · 5:08 PM".
std::string whenLabel(Micros t, Micros now, const date::time_zone* zone);
std::string whenLabel(Micros t);
// "just now", "5 min ago", "3 h ago", "2 d ago", then "Mar 4".
std::string ago(Micros t, Micros now, const date::time_zone* zone);
std::string ago(Micros t);
// "Not synced yet", "Synced just now", "Synced 5 min ago", "Synced at 5:08 PM",
// "Synced Mar 4 5:08 PM".
std::string syncedLabel(std::optional<Micros> t, Micros now, const date::time_zone* zone);
std::string syncedLabel(std::optional<Micros> t);

// First letters (code points, upper-cased) of the first and last words: "Ada Lovelace"
// gives "AL", "ada" gives "A", a blank name "?".
std::string initials(const std::string& name);

// The wide (two-pane) layouts start at 840 logical points of the app's pane.
bool isWide(double paneWidth);
// Width of the list pane beside the detail pane: 0.4 of the width, within 320 to 440.
double masterPaneWidth(double width);

}  // namespace notes
