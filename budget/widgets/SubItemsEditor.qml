import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The transaction form's line items: a name and an amount field and a remove button per
// item, "Add item" while under the limit, and the total against the amount.
ColumnLayout {
    id: editor

    required property BudgetTheme theme
    required property SubItemDrafts items

    spacing: 6

    Repeater {
        model: editor.items.count
        delegate: RowLayout {
            id: itemRow
            required property int index
            Layout.fillWidth: true
            spacing: 8
            TextField {
                objectName: "item-name-" + itemRow.index
                Layout.fillWidth: true
                Layout.preferredWidth: 3
                placeholderText: "Item " + (itemRow.index + 1)
                maximumLength: 120
                selectByMouse: true
                text: editor.items.name(itemRow.index)
                onTextEdited: editor.items.setName(itemRow.index, text)
            }
            AmountField {
                objectName: "item-amount-" + itemRow.index
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                placeholderText: "0.00"
                horizontalAlignment: TextInput.AlignRight
                amount: editor.items.amountText(itemRow.index)
                onTextEdited: editor.items.setAmountText(itemRow.index, text)
            }
            ToolButton {
                objectName: "item-remove-" + itemRow.index
                ToolTip.visible: hovered
                ToolTip.text: "Remove item"
                Accessible.name: "Remove item"
                onClicked: editor.items.remove(itemRow.index)
                contentItem: BudgetIcon {
                    implicitWidth: 16
                    implicitHeight: 16
                    name: "close"
                    color: editor.theme.muted
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Button {
            objectName: "item-add"
            flat: true
            enabled: editor.items.canAdd
            text: "Add item"
            icon.source: "icons/add.svg"
            icon.color: editor.theme.primary
            onClicked: editor.items.add()
        }
        Item {
            Layout.fillWidth: true
        }
        Text {
            objectName: "items-hint"
            visible: editor.items.count > 0
            text: editor.items.hint
            textFormat: Text.PlainText
            font.weight: editor.items.hintOver ? Font.DemiBold : Font.Normal
            color: editor.items.hintOver ? editor.theme.expense : editor.theme.muted
        }
    }
}
