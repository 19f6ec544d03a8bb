/*
 * Formats a time point as a local time of day in fixed en-US wording, and passes on the platform's
 * answer on whether the 24-hour clock is in use.
 */
#include "hub/src/ui/time_of_day.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include "platform/time/clock.h"

namespace hub {

std::string timeOfDay(std::chrono::system_clock::time_point at, bool use24HourClock) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    // Without a zone argument the QDateTime is in local time, so time() is the wall clock.
    const QTime local = QDateTime::fromMSecsSinceEpoch(ms).time();
    // The pages speak en-US only; the system decides just the clock.
    static const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);
    return usEnglish.toString(local, use24HourClock ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"))
        .toStdString();
}

bool systemUses24HourClock() { return platform::time::uses24HourClock(); }

}  // namespace hub
