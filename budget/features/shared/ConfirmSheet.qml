import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Budget

// The confirmation of a destructive action: the confirm button answers true, "Cancel"
// false; any other way of closing answers none, which the caller reads as false. It opens
// with the keys on "Cancel", so Enter never destroys anything by accident.
FocusScope {
    id: sheetBody

    property var sheet: null
    readonly property ConfirmSheetModel model: PaneSheets.modelOf(sheet)

    objectName: "confirm-sheet"
    implicitHeight: body.item ? body.item.implicitHeight + 8 : 0

    Loader {
        id: body
        width: parent.width
        focus: true
        active: sheetBody.model !== null && sheetBody.model.theme !== null
        sourceComponent: ColumnLayout {
            readonly property ConfirmSheetModel model: sheetBody.model
            readonly property BudgetTheme theme: model.theme
            spacing: 12

            Text {
                objectName: "confirm-title"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 4
                text: model.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: theme.foreground
            }
            Text {
                objectName: "confirm-message"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: model.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: theme.muted
            }
            Button {
                objectName: model.confirmKey
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 8
                highlighted: true
                M.Material.accent: theme.expense
                font.capitalization: Font.MixedCase
                text: model.confirmLabel
                onClicked: sheetBody.sheet.finish(true)
            }
            Button {
                objectName: "confirm-cancel"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                flat: true
                focus: true
                font.capitalization: Font.MixedCase
                text: "Cancel"
                onClicked: sheetBody.sheet.finish(false)
            }
        }
    }
}
