import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// Settles with a friend across every group we share, fully or in part, optionally
// through one of my folios.
FocusScope {
    id: sheetBody

    property var sheet: null
    readonly property FriendSettleSheetModel model: PaneSheets.modelOf(sheet)

    objectName: "friend-settle-sheet"
    implicitHeight: body.item ? body.item.implicitHeight + 16 : 0

    Loader {
        id: body
        width: parent.width
        // The amount has the focus as the sheet opens, so typing and Tab start there.
        focus: true
        active: sheetBody.model !== null && sheetBody.model.theme !== null && sheetBody.model.app !== null
        sourceComponent: ColumnLayout {
            id: column
            readonly property FriendSettleSheetModel model: sheetBody.model
            readonly property BudgetTheme theme: model.theme
            spacing: 10

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 4
                text: "Settle up"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: column.theme.foreground
            }
            Text {
                objectName: "friend-settle-direction"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: column.model.direction
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: column.theme.muted
            }

            InsetGroup {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 6
                theme: column.theme
                footer: "The full balance settles every group you share. A smaller amount is a part payment."
                AmountField {
                    objectName: "friend-settle-amount"
                    focus: true
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 8
                    placeholderText: column.model.amountHint
                    color: column.theme.foreground
                    placeholderTextColor: column.theme.muted
                    background: Item {
                        implicitHeight: 48
                    }
                    amount: column.model.amountText
                    onTextChanged: column.model.amountText = text
                    // Enter records the payment, as the sheet's button does.
                    onAccepted: if (!column.model.busy) column.model.save()
                }
                DateChips {
                    objectName: "friend-settle-day"
                    Layout.fillWidth: true
                    Layout.margins: 8
                    app: column.model.app
                    theme: column.theme
                    day: column.model.day
                    onPicked: day => column.model.day = day
                }
                GroupedTextField {
                    theme: column.theme
                    hint: "Note (optional)"
                    field.objectName: "friend-settle-note"
                    field.inputMethodHints: Qt.ImhNone
                    text: column.model.note
                    field.onTextEdited: column.model.note = field.text
                    field.onAccepted: if (!column.model.busy) column.model.save()
                }
            }

            InsetGroup {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                GroupRow {
                    leftPadding: 16
                    rightPadding: 8
                    theme: column.theme
                    title: "Record in a folio"
                    subtitle: column.model.recordSubtitle
                    trailing: Component {
                        Switch {
                            objectName: "friend-settle-record"
                            checked: column.model.recordOn
                            enabled: column.model.canRecord
                            onToggled: column.model.setRecord(checked)
                        }
                    }
                }
            }
            FormLabel {
                visible: column.model.recordOn
                Layout.leftMargin: 20
                theme: column.theme
                label: column.model.folioLabel
            }
            ChoiceRow {
                visible: column.model.recordOn
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                name: "friend-settle-folio"
                choices: column.model.folioChoices
                selectedValue: column.model.folio
                onSelected: value => column.model.pickFolio(value)
            }

            Text {
                objectName: "friend-settle-error"
                visible: column.model.error.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: column.model.error
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.weight: Font.Medium
                color: column.theme.expense
            }

            Button {
                objectName: "friend-settle-save"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 4
                highlighted: true
                enabled: !column.model.busy
                font.capitalization: Font.MixedCase
                text: "Record payment"
                onClicked: column.model.save()
            }
        }
    }
}
