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

    implicitHeight: 46

    Text {
        visible: choiceRow.choices.length === 0 && choiceRow.trailing === null
        anchors.verticalCenter: parent.verticalCenter
        text: choiceRow.emptyText
        textFormat: Text.PlainText
        color: choiceRow.theme.muted
    }
    // One row in drawing order, so that Tab goes along it as drawn: the pills, then the
    // trailing chip, also when choices come in after the chip.
    Flickable {
        id: flick
        objectName: "choices-" + choiceRow.name
        visible: choiceRow.choices.length > 0 || choiceRow.trailing !== null
        anchors.fill: parent
        // Room round the pills for the focus mark, inside the clipped area.
        contentWidth: row.width + 8
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // The focused pill is scrolled into view.
        function reveal(item) {
            const at = item.mapToItem(row, 0, 0).x;
            if (at - 4 < contentX)
                contentX = Math.max(0, at - 4);
            else if (at + item.width > contentX + width)
                contentX = Math.min(at + item.width + 4 - width, Math.max(0, contentWidth - width));
        }

        Row {
            id: row
            x: 4
            y: 3
            height: flick.height - 6
            spacing: 8
            Repeater {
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
                    onActiveFocusChanged: {
                        if (activeFocus)
                            flick.reveal(this);
                    }
                }
            }
            Loader {
                active: choiceRow.trailing !== null
                visible: active
                sourceComponent: choiceRow.trailing
                onActiveFocusChanged: {
                    if (activeFocus)
                        flick.reveal(this);
                }
            }
        }
    }
}
