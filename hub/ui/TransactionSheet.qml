import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub
import Zavrik.Kit

// The body of a transaction's side sheet: type, amount, folio, destination or category,
// date, note, the refusal of the last Save, and Save (and Delete for an existing one). Its
// values are its own while it is open; Escape or the close button drop them.
Item {
    id: body
    objectName: "txnSheet"

    required property TransactionSheetModel sheet

    Connections {
        target: body.sheet
        function onClosed() {
            PageKit.closeSheet(body, true);
        }
    }

    Component.onCompleted: {
        if (body.sheet && body.sheet.isNew)
            amount.forceActiveFocus();
    }

    component FieldLabel: Text {
        textFormat: Text.PlainText
        font: PageKit.font(HubTheme.fontFamilies, 12.5, Font.Medium)
        color: HubTheme.mutedForeground
    }

    // A list of {value, label} entries showing the entry at `shownIndex` (nothing at -1);
    // choosing one emits `picked` with its value.
    component Picker: ComboBox {
        id: picker
        property int shownIndex: -1
        signal picked(string value)
        textRole: "label"
        valueRole: "value"
        displayText: currentIndex >= 0 ? currentText : ""
        onActivated: i => picker.picked(model[i].value)
        Binding on currentIndex {
            value: picker.shownIndex
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 20
        spacing: 12

        SegmentedChoice {
            objectName: "txn.type"
            tabStopOnCurrent: true
            options: [
                { key: "expense", label: "Expense", value: "expense" },
                { key: "income", label: "Income", value: "income" },
                { key: "transfer", label: "Transfer", value: "transfer" }
            ]
            current: body.sheet ? body.sheet.type : ""
            onChosen: value => { if (body.sheet) body.sheet.setType(value); }
        }

        InputField {
            id: amount
            objectName: "txn.amount"
            Layout.fillWidth: true
            placeholderText: "0.00"
            text: body.sheet ? body.sheet.amountText : ""
            font: PageKit.font(HubTheme.fontFamilies, 22, Font.DemiBold)
            rightPadding: HubTheme.fieldPaddingH + suffix.implicitWidth + 8
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            validator: RegularExpressionValidator {
                regularExpression: /[0-9., ]*/
            }
            activeFocusOnTab: true
            onTextEdited: { if (body.sheet) body.sheet.amountText = text; }
            onAccepted: { if (body.sheet) body.sheet.save(); }

            Text {
                id: suffix
                objectName: "txn.currency"
                anchors.right: parent.right
                anchors.rightMargin: HubTheme.fieldPaddingH
                anchors.verticalCenter: parent.verticalCenter
                text: body.sheet ? body.sheet.currency : ""
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.mutedForeground
            }
        }

        FieldLabel {
            text: body.sheet ? body.sheet.folioLabel : ""
            objectName: "txn.account.label"
        }
        Picker {
            objectName: "txn.account"
            Layout.fillWidth: true
            model: body.sheet ? body.sheet.folioOptions : []
            shownIndex: body.sheet ? body.sheet.folioIndex : -1
            onPicked: value => { if (body.sheet) body.sheet.pickFolio(value); }
        }

        FieldLabel {
            text: body.sheet && body.sheet.type === "transfer" ? "To" : "Category"
            objectName: "txn.second.label"
        }
        Loader {
            Layout.fillWidth: true
            // A fresh picker for every type: the category list changes with it.
            sourceComponent: body.sheet && body.sheet.type === "transfer" ? destPicker
                                                                           : (body.sheet && body.sheet.type === "income" ? incomePicker : expensePicker)
        }

        Button {
            id: dateButton
            objectName: "txn.date"
            flat: false
            text: body.sheet ? body.sheet.dateLabel : ""
            icon.source: KitImages.icon("calendar", HubTheme.foreground)
            icon.color: "transparent"
            activeFocusOnTab: true
            onClicked: { if (body.sheet) datePicker.ask(body.sheet.askDate()); }
        }

        InputField {
            id: note
            objectName: "txn.note"
            Layout.fillWidth: true
            placeholderText: "Note (optional)"
            text: body.sheet ? body.sheet.note : ""
            activeFocusOnTab: true
            onTextEdited: { if (body.sheet) body.sheet.note = text; }
            onAccepted: { if (body.sheet) body.sheet.save(); }
        }

        Text {
            objectName: "txn.error"
            Layout.fillWidth: true
            visible: text.length > 0
            text: body.sheet ? body.sheet.error : ""
            textFormat: Text.PlainText
            font: HubTheme.bodyMedium
            color: HubTheme.destructive
            wrapMode: Text.Wrap
        }

        Item {
            Layout.fillHeight: true
        }

        // Laid out right to left so that Tab reaches Save before Delete.
        RowLayout {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft

            FilledButton {
                objectName: "txn.save"
                text: "Save"
                activeFocusOnTab: true
                onClicked: { if (body.sheet) body.sheet.save(); }
            }
            Item {
                Layout.fillWidth: true
            }
            TextButton {
                id: deleteButton
                objectName: "txn.delete"
                visible: !!body.sheet && !body.sheet.isNew
                text: "Delete"
                onClicked: { if (body.sheet) body.sheet.remove(); }

                contentItem: Text {
                    text: deleteButton.text
                    textFormat: Text.PlainText
                    font: deleteButton.font
                    color: HubTheme.destructive
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Component {
        id: destPicker
        Picker {
            objectName: "txn.dest"
            model: body.sheet ? body.sheet.destOptions : []
            shownIndex: body.sheet ? body.sheet.destIndex : -1
            onPicked: value => { if (body.sheet) body.sheet.pickDest(value); }
        }
    }
    Component {
        id: expensePicker
        Picker {
            objectName: "cat-expense"
            model: body.sheet ? body.sheet.categoryOptions : []
            shownIndex: body.sheet ? body.sheet.categoryIndex : -1
            onPicked: value => { if (body.sheet) body.sheet.pickCategory(value); }
        }
    }
    Component {
        id: incomePicker
        Picker {
            objectName: "cat-income"
            model: body.sheet ? body.sheet.categoryOptions : []
            shownIndex: body.sheet ? body.sheet.categoryIndex : -1
            onPicked: value => { if (body.sheet) body.sheet.pickCategory(value); }
        }
    }

    DatePicker {
        id: datePicker
    }
}
