/*
 * Works out which day chip is selected and which days the calendar offers, from one stored day, a
 * clock and a zone. Nothing derived is cached: each getter computes afresh through dayChips or
 * localDate, so a changed day or clock needs only the changed signal. toQt and fromQt convert
 * between QDateTime and TimePoint at the border to QML.
 */
#include "budget/qml/day_chips_model.h"

#include "budget/core/formatting.h"
#include "budget/widgets/amount_entry.h"

namespace budget {

namespace {

QVariantList parts(date::year_month_day d) {
    return {static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
            static_cast<int>(static_cast<unsigned>(d.day()))};
}

}  // namespace

DayChipsModel::DayChipsModel(QObject* parent) : QObject(parent), _day(QDateTime::currentDateTime()) {}

// The chosen day stays as it is, though it may fall on another chip under the new clock.
void DayChipsModel::setClock(std::function<TimePoint()> now, const date::time_zone* zone) {
    _now = std::move(now);
    _zone = zone;
    emit changed();
}

TimePoint DayChipsModel::_nowPoint() const {
    if (_now) return _now();
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

QDateTime DayChipsModel::toQt(TimePoint t) {
    // The cast drops what is below a millisecond: 1999 microseconds become 1 ms.
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

TimePoint DayChipsModel::fromQt(const QDateTime& t) {
    return TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

void DayChipsModel::setDay(const QDateTime& day) {
    if (day == _day) return;
    _day = day;
    emit changed();
}

QString DayChipsModel::selected() const {
    switch (dayChips(fromQt(_day), _nowPoint(), _zone).selected) {
        case DayChip::today: return QStringLiteral("today");
        case DayChip::yesterday: return QStringLiteral("yesterday");
        case DayChip::other: break;
    }
    return QStringLiteral("other");
}

QString DayChipsModel::otherLabel() const {
    // The fixed text shows while one of the two named chips is selected; otherwise the chip
    // carries the chosen date.
    if (selected() != QLatin1String("other")) return QStringLiteral("Other day");
    return QString::fromStdString(dayLabel(fromQt(_day), _zone));
}

QVariantList DayChipsModel::firstDay() const { return {2000, 1, 1}; }

// The bound is 365 days on, not the same date next year: from 10 February 2024 it is 9 February
// 2025.
QVariantList DayChipsModel::lastDay() const { return parts(localDate(_nowPoint() + date::days(365), _zone)); }

QVariantList DayChipsModel::initialDay() const { return parts(localDate(fromQt(_day), _zone)); }

QDateTime DayChipsModel::today() const { return toQt(dayChips(_nowPoint(), _nowPoint(), _zone).today); }

QDateTime DayChipsModel::yesterday() const { return toQt(dayChips(_nowPoint(), _nowPoint(), _zone).yesterday); }

QDateTime DayChipsModel::dayAt(int year, int month, int day) const {
    const date::year_month_day ymd{date::year(year), date::month(static_cast<unsigned>(month)),
                                   date::day(static_cast<unsigned>(day))};
    // A date that does not exist, such as 31 April, gives back the current day unchanged.
    if (!ymd.ok()) return _day;
    return toQt(localMidnight(ymd, _zone));
}

}  // namespace budget
