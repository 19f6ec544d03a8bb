import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// A confirmation in the pane's sheet layer: title, text, a cancelling and a confirming
// button (drawn in the expense colour when destructive). Confirming answers true; the
// other button, Esc and a tap outside answer none.
Item {
    id: dialog

    required property BudgetTheme theme
    property var sheet: null
    property string title
    property string text
    property string cancelLabel: "Cancel"
    property string confirmLabel
    property bool destructive: true
    property string cancelName
    property string confirmName
    property real sheetHeightFraction: 0.85

    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: 14

        Text {
            objectName: "settings-dialog-title"
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 19
            font.weight: Font.DemiBold
            color: dialog.theme.foreground
        }
        Text {
            objectName: "settings-dialog-text"
            Layout.fillWidth: true
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            lineHeight: 1.15
            color: dialog.theme.foreground
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: dialog.cancelName
                flat: true
                text: dialog.cancelLabel
                onClicked: {
                    if (dialog.sheet)
                        dialog.sheet.dismiss();
                }
            }
            Button {
                id: confirm
                objectName: dialog.confirmName
                flat: true
                text: dialog.confirmLabel
                contentItem: Text {
                    text: confirm.text
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: dialog.destructive ? dialog.theme.expense : dialog.theme.primary
                }
                onClicked: {
                    if (dialog.sheet)
                        dialog.sheet.finish(true);
                }
            }
        }
    }
}
