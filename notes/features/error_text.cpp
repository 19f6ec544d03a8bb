/*
 * Rethrows the kept exception to read its message, as an exception_ptr has no other way in; a null
 * one gives empty text.
 */
#include "notes/features/error_text.h"

namespace notes {

QString errorText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Something went wrong");
    }
}

QString saveFailedText(const std::exception_ptr& error) { return QStringLiteral("Could not save. ") + errorText(error); }

}  // namespace notes
