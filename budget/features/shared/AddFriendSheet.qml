import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// Sends a friend request to an e-mail address or a username.
FocusScope {
    id: sheetBody

    property var sheet: null
    readonly property AddFriendSheetModel model: PaneSheets.modelOf(sheet)

    objectName: "add-friend-sheet"
    implicitHeight: body.item ? body.item.implicitHeight + 16 : 0

    Loader {
        id: body
        width: parent.width
        // The handle field has the focus as the sheet opens.
        focus: true
        active: sheetBody.model !== null && sheetBody.model.theme !== null
        sourceComponent: ColumnLayout {
            id: column
            readonly property AddFriendSheetModel model: sheetBody.model
            readonly property BudgetTheme theme: model.theme
            spacing: 12

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 4
                text: "Add a friend"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: column.theme.foreground
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: "Their email or Zavrik ID username. They accept in Zavrik Budget, or from the email we send them."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: column.theme.muted
            }
            InsetGroup {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                GroupedTextField {
                    id: handleField
                    theme: column.theme
                    hint: "Email or username"
                    field.objectName: "friend-handle"
                    field.focus: true
                    field.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: column.model.handle
                    field.onTextEdited: column.model.handle = field.text
                    onSubmitted: column.model.send()
                }
            }
            Button {
                objectName: "friend-send"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                highlighted: true
                enabled: !column.model.busy
                font.capitalization: Font.MixedCase
                text: "Send request"
                onClicked: column.model.send()
            }
        }
    }
}
