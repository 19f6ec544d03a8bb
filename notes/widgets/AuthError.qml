import QtQuick
import QtQuick.Layouts
import Zavrik.Kit

// A message for the whole form, under the fields, in the danger colour.
RowLayout {
    id: error
    property string message: ""
    spacing: 8
    KitIcon {
        Layout.alignment: Qt.AlignTop
        name: "error-circle"
        size: 16
        color: NotesLook.danger
    }
    Text {
        objectName: "auth-error"
        Layout.fillWidth: true
        text: error.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: NotesLook.danger
    }
}
