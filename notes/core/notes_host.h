#pragma once
// Marker that the embed view puts above the notes app's root view, for code that has
// only its place in the view tree and no access to the app's scope.

#include <QtCore/QObject>

namespace notes {

class NotesHost : public QObject {
    Q_OBJECT
    // Fixed for the marker's life.
    Q_PROPERTY(bool embedded READ embedded CONSTANT)

public:
    explicit NotesHost(bool embedded, QObject* parent = nullptr);

    bool embedded() const { return _embedded; }

    // The nearest marker above `context` (itself included), or null when the app runs
    // alone. Follows the object parent, and the visual parent of an item without one.
    static NotesHost* maybeOf(const QObject* context);

    // What screens go by: a marker was found and it says embedded.
    static bool isEmbeddedAt(const QObject* context);

private:
    bool _embedded;
};

}  // namespace notes
