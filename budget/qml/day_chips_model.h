#pragma once
// The day chooser's state: which of "Today", "Yesterday" and the third chip a day selects,
// the third chip's label, and the calendar's range (1 January 2000 to a year ahead). The
// clock and zone are injectable for tests.

#include <functional>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/core/local_date.h"

namespace budget {

class DayChipsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime day READ day WRITE setDay NOTIFY changed)
    // "today", "yesterday" or "other".
    Q_PROPERTY(QString selected READ selected NOTIFY changed)
    Q_PROPERTY(QString otherLabel READ otherLabel NOTIFY changed)
    // [year, month 1-12, day] of the calendar's bounds and its first shown day.
    Q_PROPERTY(QVariantList firstDay READ firstDay NOTIFY changed)
    Q_PROPERTY(QVariantList lastDay READ lastDay NOTIFY changed)
    Q_PROPERTY(QVariantList initialDay READ initialDay NOTIFY changed)

public:
    explicit DayChipsModel(QObject* parent = nullptr);

    void setClock(std::function<TimePoint()> now, const date::time_zone* zone);

    QDateTime day() const { return _day; }
    void setDay(const QDateTime& day);
    QString selected() const;
    QString otherLabel() const;
    QVariantList firstDay() const;
    QVariantList lastDay() const;
    QVariantList initialDay() const;

    // Local midnight of today and of the calendar day before.
    Q_INVOKABLE QDateTime today() const;
    Q_INVOKABLE QDateTime yesterday() const;
    // Local midnight of a picked calendar day (`month` 1-12).
    Q_INVOKABLE QDateTime dayAt(int year, int month, int day) const;

    static QDateTime toQt(TimePoint t);
    static TimePoint fromQt(const QDateTime& t);

signals:
    void changed();

private:
    TimePoint _nowPoint() const;

    QDateTime _day;
    std::function<TimePoint()> _now;
    const date::time_zone* _zone = nullptr;
};

}  // namespace budget
