import QtQuick
import QtQuick.Layouts
import Zavrik.Kit

// A centred placeholder: icon in a tinted circle, title and message.
Item {
    id: empty
    property string icon: ""
    property string title: ""
    property string message: ""
    // Names the title and message items: "<prefix>-title", "<prefix>-message".
    property string prefix: "empty"
    implicitHeight: column.implicitHeight + 48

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
    }
}
