import QtQuick
import QtQuick.Controls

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

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: "⌕"
        font.pixelSize: 18
        color: NotesLook.muted
    }
    ToolButton {
        id: clear
        objectName: "search-clear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: field.text.length > 0
        text: "✕"
        ToolTip.text: "Clear search"
        ToolTip.visible: hovered
        onClicked: {
            field.clear();
            field.edited("");
        }
    }
}
