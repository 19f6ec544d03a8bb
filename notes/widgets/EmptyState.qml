import QtQuick
import QtQuick.Layouts
import Zavrik.Kit

// A centred placeholder: icon in a tinted circle, title, message and an optional action
// button under them.
Item {
    id: empty
    property string icon: ""
    property string title: ""
    property string message: ""
    property Item action: null
    // Names the title and message items: "<prefix>-title", "<prefix>-message".
    property string prefix: "empty"
    implicitHeight: column.implicitHeight + 48

    onActionChanged: if (action) action.parent = actionSlot

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(340, empty.width - 32)
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 76
            height: 76
            radius: 38
            color: Qt.rgba(NotesLook.accent.r, NotesLook.accent.g, NotesLook.accent.b, 0.1)
            KitIcon {
                anchors.centerIn: parent
                objectName: empty.prefix + "-icon"
                name: empty.icon || "edit"
                size: 36
                color: NotesLook.accent
            }
        }
        Text {
            objectName: empty.prefix + "-title"
            Layout.fillWidth: true
            text: empty.title
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            color: NotesLook.foreground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            objectName: empty.prefix + "-message"
            Layout.fillWidth: true
            text: empty.message
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: NotesLook.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item {
            id: actionSlot
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            visible: empty.action !== null
            implicitWidth: empty.action ? empty.action.width : 0
            implicitHeight: empty.action ? empty.action.height : 0
        }
    }
}
