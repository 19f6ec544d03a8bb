#pragma once
// A person's initials for QML avatars, made by the same code as the view-models' own, so a
// name that starts outside the basic plane keeps its whole first letter.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace notes {

class PersonInitials : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString of(const QString& name) const;
};

}  // namespace notes
