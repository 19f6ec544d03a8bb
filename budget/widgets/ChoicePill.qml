import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// A pill for one choice: its emoji and label; when selected a light tint of its colour
// with a border in that colour.
AbstractButton {
    id: pill

    required property BudgetTheme theme
    property string emoji
    // An icon of the set instead of the emoji (action chips).
    property string iconName
    property string label
    property color tint: theme.primary
    property bool selected: false

    implicitHeight: 38
    implicitWidth: row.implicitWidth + 24
    checkable: false
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: height / 2
        color: pill.selected ? Qt.rgba(pill.tint.r, pill.tint.g, pill.tint.b, 0.16) : pill.theme.surface
        border.width: pill.selected ? 1.5 : 0
        border.color: pill.tint
        Behavior on color {
            ColorAnimation { duration: 180 }
        }
        FocusMark {
            control: pill
            radius: height / 2
        }
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 6
            BudgetIcon {
                visible: pill.iconName.length > 0
                name: pill.iconName
                color: pill.theme.primary
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            Text {
                visible: pill.emoji.length > 0 && pill.iconName.length === 0
                text: pill.emoji
                textFormat: Text.PlainText
                font.family: "Noto Color Emoji"
            }
            Text {
                text: pill.label
                textFormat: Text.PlainText
                font.weight: pill.selected ? Font.DemiBold : Font.Normal
                color: pill.theme.foreground
            }
        }
    }
}
