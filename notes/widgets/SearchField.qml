import QtQuick
import QtQuick.Controls
import Zavrik.Kit

// One-line search box; every edit is reported, the clear button empties it.
TextField {
    id: field
    objectName: "notes-search"
    signal edited(string text)
    leftPadding: 32
    rightPadding: clear.visible ? 36 : 12
    selectByMouse: true
    color: NotesLook.foreground
    onTextEdited: field.edited(text)

    KitIcon {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 16
        color: NotesLook.muted
    }
    IconButton {
        id: clear
        objectName: "search-clear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: field.text.length > 0
        iconName: "close"
        tip: "Clear search"
        onClicked: {
            field.clear();
            field.edited("");
        }
    }
}
