/*
 * Converts a name to UTF-8 for the shared initials function and back.
 */
#include "notes/qml/person_initials.h"

#include "notes/core/formatting.h"

namespace notes {

QString PersonInitials::of(const QString& name) const { return QString::fromStdString(initials(name.toStdString())); }

}  // namespace notes
