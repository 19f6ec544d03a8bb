#include "notes/core/notes_host.h"

#include <QtCore/QVariant>

namespace notes {

namespace {

// Quick items carry their place in the view tree in the "parent" property; read it by
// name so this layer needs no Qt Quick.
const QObject* visualParent(const QObject* object) {
    const QVariant value = object->property("parent");
    return value.canConvert<QObject*>() ? value.value<QObject*>() : nullptr;
}

}  // namespace

NotesHost::NotesHost(bool embedded, QObject* parent) : QObject(parent), _embedded(embedded) {}

NotesHost* NotesHost::maybeOf(const QObject* context) {
    for (const QObject* at = context; at != nullptr;) {
        if (auto* host = qobject_cast<NotesHost*>(const_cast<QObject*>(at))) return host;
        const QObject* next = at->parent();
        at = next != nullptr ? next : visualParent(at);
    }
    return nullptr;
}

bool NotesHost::isEmbeddedAt(const QObject* context) {
    const NotesHost* host = maybeOf(context);
    return host != nullptr && host->embedded();
}

}  // namespace notes
