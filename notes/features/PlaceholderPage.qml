import QtQuick
import QtQuick.Controls
import Zavrik.Notes

// A page whose screen is not in this build yet: its title, an empty state, and a way back
// when it covers the tabs.
Item {
    id: page
    property string title: ""
    property bool canGoBack: false
    signal back()
    objectName: "notes-placeholder"

    IconButton {
        objectName: "page-back"
        visible: page.canGoBack
        x: 4
        y: 4
        iconName: "chevron-left"
        tip: "Back"
        onClicked: page.back()
    }
    Text {
        x: 16
        y: 56
        text: page.title
        font.pixelSize: 34
        font.weight: Font.ExtraBold
        color: NotesLook.foreground
    }
    EmptyState {
        anchors.centerIn: parent
        width: parent.width
        prefix: "placeholder"
        icon: "sticky-note"
        title: "Nothing here yet"
        message: ""
    }
    Keys.onEscapePressed: if (canGoBack) back()
}
