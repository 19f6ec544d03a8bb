import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material

// The pane's confirmation: title, message, a danger button and "Cancel"; any other
// dismissal answers no.
AdaptiveSheet {
    id: confirm
    required property var pane
    objectName: "confirm-sheet"
    onDismissed: pane.answerConfirm(false)

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 12
        Text {
            objectName: "confirm-title"
            Layout.fillWidth: true
            text: confirm.pane.confirmTitle
            textFormat: Text.PlainText
            font.pixelSize: 19
            font.bold: true
            color: NotesLook.foreground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: confirm.pane.confirmMessage
            textFormat: Text.PlainText
            font.pixelSize: 15
            lineHeight: 1.4
            color: NotesLook.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "confirm-ok"
            focus: true
            Layout.fillWidth: true
            text: confirm.pane.confirmLabel
            highlighted: true
            Material.background: NotesLook.danger
            onClicked: {
                confirm.finish();
                confirm.pane.answerConfirm(true);
            }
        }
        Button {
            objectName: "confirm-cancel"
            Layout.fillWidth: true
            text: "Cancel"
            flat: true
            onClicked: {
                confirm.finish();
                confirm.pane.answerConfirm(false);
            }
        }
    }
}
