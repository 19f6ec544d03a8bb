import QtQuick

// A bar over content that scrolls under it: the page colour with one hairline on its
// `border` side. No blur is drawn behind it, so it is the page colour itself: at 78 %
// without the blur the text passing under it showed through the bar's own title.
Rectangle {
    id: glass
    property bool borderTop: true
    color: NotesLook.background

    Rectangle {
        width: parent.width
        height: 1
        y: glass.borderTop ? 0 : parent.height - 1
        color: NotesLook.hairline
    }
}
