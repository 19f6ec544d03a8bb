/*
 * Builds the short date, time and age texts, the initials and the pane measurements. The full
 * forms work from a given moment and zone, and the short forms fill in the system clock and the
 * local zone before calling them. Day names go by calendar dates in the zone, while ages under a
 * week go by elapsed time, so the two can differ around midnight.
 */
#include "notes/core/formatting.h"

#include "platform/time/clock.h"

#include <algorithm>

#include <QtCore/QString>
#include <QtCore/QStringView>

#include "kit/sync/sync_wording.h"
#include "platform/time/calendar.h"

namespace notes {

namespace {

using namespace std::chrono;

Micros nowMicros() { return date::floor<microseconds>(system_clock::now()); }

const date::time_zone* zone() { return platform::sql::localZone(); }

// "MMMd": "Mar 4".
std::string monthDay(const date::year_month_day& day) {
    return std::string(platform::time::monthAbbreviation(day.month())) + " " +
           std::to_string(static_cast<unsigned>(day.day()));
}

}  // namespace

std::string dayLabel(Micros t, const date::time_zone* z) {
    const date::year_month_day day = platform::time::localDate(t, z);
    return std::string(platform::time::weekdayAbbreviation(date::weekday{date::sys_days{day}})) + ", " +
           monthDay(day);
}
std::string dayLabel(Micros t) { return dayLabel(t, zone()); }

std::string timeLabel(Micros t, const date::time_zone* z) {
    const auto local = platform::time::localTime(t, z);
    // Flooring to whole days gives local midnight, so the difference is the wall-clock time of
    // day. 17:08:30 splits into hour 17 and minute 8, with the seconds dropped.
    const auto sinceMidnight = local - date::floor<date::days>(local);
    const auto hour = duration_cast<hours>(sinceMidnight);
    const auto minute = duration_cast<minutes>(sinceMidnight - hour);
    return platform::time::clockTime(hour, minute);
}
std::string timeLabel(Micros t) { return timeLabel(t, zone()); }

std::string relativeDay(Micros t, Micros now, const date::time_zone* z) {
    // The count is positive when t falls on a later date than now. At 23:50, a time 20 minutes
    // ahead is already "Tomorrow".
    switch (platform::time::calendarDaysBetween(now, t, z)) {
        case 0: return "Today";
        case 1: return "Tomorrow";
        case -1: return "Yesterday";
        default: return dayLabel(t, z);
    }
}
std::string relativeDay(Micros t) { return relativeDay(t, nowMicros(), zone()); }

std::string whenLabel(Micros t, Micros now, const date::time_zone* z) {
    const std::string day = relativeDay(t, now, z);
    // Named days are recognised by their text, so a change to the wording in relativeDay must be
    // repeated here, or the dot would appear after them.
    const bool named = day == "Today" || day == "Tomorrow" || day == "Yesterday";
    return day + (named ? " " : " \u00B7 ") + timeLabel(t, z);
}
std::string whenLabel(Micros t) { return whenLabel(t, nowMicros(), zone()); }

std::string ago(Micros t, Micros now, const date::time_zone* z) {
    const auto elapsed = now - t;
    // A time in the future gives a negative age and also lands here. Later steps truncate: 119
    // seconds reads "1 min ago" and 47 hours "1 d ago".
    if (elapsed < minutes(1)) return "just now";
    if (elapsed < hours(1)) return std::to_string(duration_cast<minutes>(elapsed).count()) + " min ago";
    if (elapsed < hours(24)) return std::to_string(duration_cast<hours>(elapsed).count()) + " h ago";
    if (elapsed < hours(24 * 7)) return std::to_string(duration_cast<hours>(elapsed).count() / 24) + " d ago";
    return monthDay(platform::time::localDate(t, z));
}
std::string ago(Micros t) { return ago(t, nowMicros(), zone()); }

std::string syncedLabel(std::optional<Micros> t, Micros now, const date::time_zone* z) {
    return kit::syncedLabel(t, now, z);
}
std::string syncedLabel(std::optional<Micros> t) { return syncedLabel(t, nowMicros(), zone()); }

std::string initials(const std::string& name) {
    const QString text = QString::fromStdString(name);
    QString first;
    QString last;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Each pass skips blanks, takes one letter and then skips the rest of the word. Every word
    // after the first overwrites the last letter, so "Ada King Lovelace" gives "AL".
    while (i < n) {
        while (i < n && text.at(i).isSpace()) ++i;
        // Trailing blanks end the text here, before the code below reads a character past its end.
        if (i >= n) break;
        // The word's first code point: a surrogate pair stays whole.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString letter = text.mid(i, width);
        if (first.isEmpty()) first = letter;
        else last = letter;
        while (i < n && !text.at(i).isSpace()) ++i;
    }
    if (first.isEmpty()) return "?";
    return (first + last).toUpper().toStdString();
}

bool isWide(double paneWidth) { return paneWidth >= 840.0; }

// A width of 1000 gives 400; the lower limit holds below 800 and the upper one above 1100.
double masterPaneWidth(double width) { return std::clamp(0.4 * width, 320.0, 440.0); }

}  // namespace notes
