import QtQuick
import QtQuick.Layouts

// A message for the whole form, under the fields, in the danger colour.
RowLayout {
    id: error
    property string message: ""
    spacing: 8
    Text {
        Layout.alignment: Qt.AlignTop
        text: "⚠"
        font.pixelSize: 16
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
