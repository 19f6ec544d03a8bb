#pragma once
// What a page shows for a failure a live query kept: the exception's message, or a
// general line when it carries none we can read. Empty when there is no failure.

#include <exception>

#include <QtCore/QString>

namespace notes {

QString errorText(const std::exception_ptr& error);

// What a write that failed shows: "Could not save. " and the reason.
QString saveFailedText(const std::exception_ptr& error);

}  // namespace notes
