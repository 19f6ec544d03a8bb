import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material as M

// The pane's confirmation: title, message, a danger button and "Cancel"; any other
// dismissal answers none, which the asker reads as no. It opens on "Cancel", so a stray
// Enter or Space does no harm.
AdaptiveSheet {
    id: confirm
    // The ConfirmRequest being asked, or null.
    property var request: null
    objectName: "confirm-sheet"
    openFocus: cancelButton
    onDismissed: if (request) request.dismiss()

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 12
        Text {
            objectName: "confirm-title"
            Layout.fillWidth: true
            text: confirm.request ? confirm.request.title : ""
            textFormat: Text.PlainText
            font.pixelSize: 19
            font.bold: true
            color: NotesLook.foreground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: confirm.request ? confirm.request.message : ""
            textFormat: Text.PlainText
            font.pixelSize: 15
            lineHeight: 1.4
            color: NotesLook.muted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "confirm-ok"
            Layout.fillWidth: true
            text: confirm.request ? confirm.request.confirmLabel : ""
            highlighted: true
            M.Material.background: NotesLook.danger
            onClicked: {
                confirm.finish();
                if (confirm.request)
                    confirm.request.confirm();
            }
        }
        Button {
            id: cancelButton
            font.capitalization: Font.MixedCase
            objectName: "confirm-cancel"
            focus: true
            Layout.fillWidth: true
            text: "Cancel"
            flat: true
            onClicked: {
                confirm.finish();
                if (confirm.request)
                    confirm.request.cancel();
            }
        }
    }
}
