import QtQuick

// A translucent bar: the page colour at 78 % with one hairline on its `border` side.
Rectangle {
    id: glass
    property bool borderTop: true
    color: Qt.rgba(NotesLook.background.r, NotesLook.background.g, NotesLook.background.b, 0.78)

    Rectangle {
        width: parent.width
        height: 1
        y: glass.borderTop ? 0 : parent.height - 1
        color: NotesLook.hairline
    }
}
