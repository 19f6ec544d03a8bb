/*
 * Turns durations, day lists, list ids and timestamps into short English texts. The timestamp
 * functions at the end differ only in their pattern and share local(), which converts to local
 * time and renders in a fixed US English locale, so month and weekday names don't follow the PC's
 * language. The durations are worked out by plain arithmetic and differ in rounding:
 * formatRemaining() drops fractions of a second, sessionLength() rounds to the nearest minute.
 */
#include "hub/focus/qml/focus_format.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include "platform/time/clock.h"
#include "platform/time/local_zone.h"

namespace focus {

namespace {

const QLocale& usLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString local(Timestamp at, const char* pattern) {
    const QDateTime time = platform::time::qtLocalTime(at);
    // "{clock}" is the time of day on the one clock of every screen.
    QString text = QString::fromLatin1(pattern);
    // The clock pattern has to be in place before rendering, because toString() interprets the
    // whole text as one date-time pattern.
    text.replace(QLatin1String("{clock}"), platform::time::clockPattern());
    return usLocale().toString(time, text);
}

QString twoDigits(long long n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString formatRemaining(std::chrono::microseconds remaining) {
    // A time already past stays at 0:00 instead of turning negative. 65 seconds give "1:05", and
    // 3725 give "1:02:05", where the minutes are padded because hours stand before them.
    const long long s = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(remaining).count());
    const long long h = s / 3600;
    const long long m = (s % 3600) / 60;
    const QString ss = twoDigits(s % 60);
    if (h == 0) return QString::number(m) + QLatin1Char(':') + ss;
    return QString::number(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + ss;
}

QString describeMinutes(int minutes) {
    if (minutes < 60) return QString::number(minutes) + QStringLiteral(" min");
    QString text = QString::number(minutes / 60) + QStringLiteral(" h");
    // Whole hours leave the minutes out: 120 gives "2 h", 90 gives "1 h 30 min".
    if (minutes % 60 != 0) text += QLatin1Char(' ') + QString::number(minutes % 60) + QStringLiteral(" min");
    return text;
}

QString describeDays(std::vector<int> days) {
    static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Days run from 1 for Monday to 7 for Sunday. Sorting lets the comparisons below match in
    // whatever order the days came; it works on the function's own copy.
    std::sort(days.begin(), days.end());
    if (days.size() == 7) return QStringLiteral("Every day");
    if (days == std::vector<int>{1, 2, 3, 4, 5}) return QStringLiteral("Weekdays");
    if (days == std::vector<int>{6, 7}) return QStringLiteral("Weekends");
    QStringList parts;
    // The clamp keeps the index between 0 and 6 for numbers outside the week. {5, 1, 3} reads
    // "Mon, Wed, Fri"; an empty list gives an empty text.
    for (int day : days) parts << QString::fromLatin1(names[std::clamp(day, 1, 7) - 1]);
    return parts.join(QStringLiteral(", "));
}

QString listNames(const std::vector<FocusList>& lists, const std::vector<std::string>& ids) {
    QStringList names;
    for (const auto& id : ids) {
        const auto it = std::find_if(lists.begin(), lists.end(), [&](const FocusList& list) { return list.id == id; });
        // An id without a list keeps its place in the result, so the user sees that something was
        // there.
        names << (it != lists.end() ? QString::fromStdString(it->name) : QStringLiteral("Deleted list"));
    }
    return names.join(QStringLiteral(", "));
}

QString sessionLength(std::chrono::microseconds duration) {
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    // Rounded before hours are split off, so the minutes never show as 60: 3570 seconds are 59.5
    // minutes, which round to 60 and read "1 h 0 min". 89 seconds give 1 minute, 90 give 2.
    const long long m = std::llround(static_cast<double>(seconds) / 60.0);
    if (m < 60) return QString::number(m) + QStringLiteral(" min");
    return QString::number(m / 60) + QStringLiteral(" h ") + QString::number(m % 60) + QStringLiteral(" min");
}

QString timeOfDay(Timestamp at) { return local(at, "{clock}"); }
QString weekdayAndTime(Timestamp at) { return local(at, "ddd {clock}"); }
QString monthDayAndTime(Timestamp at) { return local(at, "MMM d {clock}"); }
QString weekdayDateAndTime(Timestamp at) { return local(at, "ddd, MMM d {clock}"); }
QString mediumDate(Timestamp at) { return local(at, "MMM d, yyyy"); }

}  // namespace focus
