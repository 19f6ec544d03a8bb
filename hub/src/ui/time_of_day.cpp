#include "hub/src/ui/time_of_day.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

namespace hub {

std::string timeOfDay(std::chrono::system_clock::time_point at, bool use24HourClock) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    const QTime local = QDateTime::fromMSecsSinceEpoch(ms).time();
    // The pages speak en-US only; the system decides just the clock.
    static const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);
    return usEnglish.toString(local, use24HourClock ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"))
        .toStdString();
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

}  // namespace hub
