#pragma once
// Texts of the Focus pages: countdowns, durations, weekdays, list names and times of day.
// Times are written for en-US in the PC's local time zone.

#include <chrono>
#include <string>
#include <vector>

#include <QtCore/QString>

#include "hub/focus/focus_models.h"

namespace focus {

// Whole seconds left, "m:ss" under an hour and "h:mm:ss" from there; negative counts as 0.
QString formatRemaining(std::chrono::microseconds remaining);
// "25 min", "1 h", "1 h 30 min".
QString describeMinutes(int minutes);
// "Every day", "Weekdays", "Weekends", else the short names in order ("Mon, Wed, Fri").
QString describeDays(std::vector<int> days);
// The names of the lists with these ids, in the ids' order; "Deleted list" for an id
// without a list.
QString listNames(const std::vector<FocusList>& lists, const std::vector<std::string>& ids);
// A session's length in whole minutes, rounded, always with its minutes: "2 h 0 min".
QString sessionLength(std::chrono::microseconds duration);

// Local time of day on the one clock of every screen (platform/time/clock.h): "3:05 PM" or
// "15:05"; the functions below write it the same way.
QString timeOfDay(Timestamp at);
// Weekday and time, "Mon 3:05 PM".
QString weekdayAndTime(Timestamp at);
// Month, day and time, "Dec 14 3:05 PM".
QString monthDayAndTime(Timestamp at);
// Weekday, month, day and time, "Mon, Dec 14 3:05 PM".
QString weekdayDateAndTime(Timestamp at);
// Medium date, "Dec 14, 2026".
QString mediumDate(Timestamp at);

// `singular` for exactly 1, else `plural`.
inline QString counted(long long n, const char* singular, const char* plural) {
    return QString::fromLatin1(n == 1 ? singular : plural);
}

}  // namespace focus
