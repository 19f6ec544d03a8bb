/*
 * Decides between the 12-hour and the 24-hour clock and writes times to match. An override held in
 * one function-local static wins over the system locale's format. The pattern and the text both
 * ask uses24HourClock on each call, so a changed override applies from the next call on.
 */
#include "platform/time/clock.h"

#include "platform/time/calendar.h"

#include <QtCore/QLocale>

namespace platform::time {

namespace {

std::optional<bool>& chosen() {
    static std::optional<bool> choice;
    return choice;
}

bool systemUses24HourClock() {
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    // Text in single quotes is literal, not a marker.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool uses24HourClock() {
    // The argument of value_or is evaluated first, so the locale is read even when an override is
    // set.
    return chosen().value_or(systemUses24HourClock());
}

QString clockPattern() {
    return uses24HourClock() ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP");
}

std::string clockTime(std::chrono::hours hour, std::chrono::minutes minute) {
    if (!uses24HourClock()) return clockTime12(hour, minute);
    const long h = hour.count() % 24;
    const long m = minute.count() % 60;
    // Both parts are padded to two digits: 9 and 5 give "09:05".
    return std::string(h < 10 ? "0" : "") + std::to_string(h) + (m < 10 ? ":0" : ":") + std::to_string(m);
}

void setClockForTests(std::optional<bool> use24HourClock) {
    chosen() = use24HourClock;
}

std::optional<bool> clockForTests() {
    return chosen();
}

}  // namespace platform::time
