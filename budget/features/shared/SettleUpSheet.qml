import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// Records a payment that one member made to another outside the app, optionally through
// one of my folios when I paid or received it.
FocusScope {
    id: sheetBody

    property var sheet: null
    readonly property SettleUpSheetModel model: PaneSheets.modelOf(sheet)

    objectName: "settle-up-sheet"
    implicitHeight: body.item ? body.item.implicitHeight + 16 : 0

    Loader {
        id: body
        width: parent.width
        // The amount has the focus as the sheet opens, so typing and Tab start there.
        focus: true
        active: sheetBody.model !== null && sheetBody.model.theme !== null && sheetBody.model.app !== null
        sourceComponent: ColumnLayout {
            id: column
            readonly property SettleUpSheetModel model: sheetBody.model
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
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                text: "Record a payment made outside the app. It is not counted as spending."
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: column.theme.muted
            }

            FormLabel {
                Layout.leftMargin: 20
                Layout.topMargin: 6
                theme: column.theme
                label: "Paid by"
            }
            ChoiceRow {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                name: "settle-from"
                choices: column.model.people
                selectedValue: column.model.from
                onSelected: value => column.model.pickFrom(value)
            }
            FormLabel {
                Layout.leftMargin: 20
                theme: column.theme
                label: "Paid to"
            }
            ChoiceRow {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                name: "settle-to"
                choices: column.model.people
                selectedValue: column.model.to
                onSelected: value => column.model.pickTo(value)
            }

            InsetGroup {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 6
                theme: column.theme
                AmountField {
                    objectName: "settle-amount"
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
                    onAccepted: column.model.save()
                }
                DateChips {
                    objectName: "settle-day"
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
                    field.objectName: "settle-note"
                    field.inputMethodHints: Qt.ImhNone
                    text: column.model.note
                    field.onTextEdited: column.model.note = field.text
                    field.onAccepted: column.model.save()
                }
            }

            InsetGroup {
                visible: column.model.folioOffered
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
                            objectName: "settle-record"
                            checked: column.model.recordOn
                            onToggled: column.model.setRecord(checked)
                        }
                    }
                }
            }
            FormLabel {
                visible: column.model.folioOffered && column.model.recordOn
                Layout.leftMargin: 20
                theme: column.theme
                label: column.model.folioLabel
            }
            ChoiceRow {
                visible: column.model.folioOffered && column.model.recordOn
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                theme: column.theme
                name: "settle-folio"
                choices: column.model.folioChoices
                selectedValue: column.model.folio
                onSelected: value => column.model.pickFolio(value)
            }

            Text {
                objectName: "settle-error"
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
                objectName: "settle-save"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 4
                highlighted: true
                font.capitalization: Font.MixedCase
                text: "Record payment"
                onClicked: column.model.save()
            }
        }
    }
}
