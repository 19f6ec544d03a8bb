import QtQuick
import QtQuick.Controls
import Zavrik.Budget

// A scrolling row of choice pills ({value, emoji, label, color}); it keeps no selection
// of its own. With nothing to choose and no trailing chip, the empty text.
Item {
    id: choiceRow

    required property BudgetTheme theme
    property string name
    property var choices: []
    property string selectedValue
    property string emptyText
    property Component trailing: null

    signal selected(string value)

    implicitHeight: 40

    Text {
        visible: choiceRow.choices.length === 0 && choiceRow.trailing === null
        anchors.verticalCenter: parent.verticalCenter
        text: choiceRow.emptyText
        textFormat: Text.PlainText
        color: choiceRow.theme.muted
    }
    ListView {
        objectName: "choices-" + choiceRow.name
        visible: choiceRow.choices.length > 0 || choiceRow.trailing !== null
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: choiceRow.choices
        delegate: ChoicePill {
            required property var modelData
            objectName: "chip-" + choiceRow.name + "-" + modelData.value
            theme: choiceRow.theme
            emoji: modelData.emoji ?? ""
            label: modelData.label
            tint: modelData.color ? BudgetKit.colorFromHex(modelData.color) : choiceRow.theme.primary
            selected: modelData.value === choiceRow.selectedValue
            onClicked: choiceRow.selected(modelData.value)
        }
        footer: Loader {
            active: choiceRow.trailing !== null
            sourceComponent: choiceRow.trailing
            x: active ? 8 : 0
        }
    }
}
