/*
 * Finds the hub through the QML engine that made the given object; a null context and one without
 * an engine are treated alike.
 */
#include "hub/src/ui/qml/hub_scope.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

#include "hub/src/hub/qml/hub.h"

namespace hub {

Hub* HubScope::of(const QObject* context) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        qWarning() << "HubScope::of called outside the workspace window";
        return nullptr;
    }
    return Hub::create(engine, nullptr);
}

}  // namespace hub
