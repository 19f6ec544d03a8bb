#pragma once
// Small conversions the workspace's page models share.

#include <exception>
#include <utility>

#include <QtCore/QDate>
#include <QtCore/QString>
#include <date/date.h>

namespace hub {

// The text of a failure for a notice or an error line; a failure without one reads
// "Something went wrong.".
inline QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? QStringLiteral("Something went wrong.") : text;
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

inline QDate qdate(date::year_month_day day) {
    return QDate(static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                 static_cast<int>(static_cast<unsigned>(day.day())));
}

}  // namespace hub
