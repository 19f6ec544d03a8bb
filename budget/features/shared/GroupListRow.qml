import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// One group of the Shared tab: its emoji, name, the month (households) or the people and
// expenses (trips), and my balance in it. The whole row is one tap target.
AbstractButton {
    id: row

    required property BudgetTheme theme
    // A group entry of SharedScreenModel.groups.
    required property var group
    property bool selected: false

    signal opened

    objectName: "shared-group-" + group.ulid
    Layout.fillWidth: true
    topPadding: 12
    bottomPadding: 12
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: group.name
    onClicked: opened()

    background: Rectangle {
        color: row.selected ? Qt.rgba(row.theme.primary.r, row.theme.primary.g, row.theme.primary.b, 0.08)
             : (row.down || row.hovered)
               ? Qt.rgba(row.theme.muted.r, row.theme.muted.g, row.theme.muted.b, 0.08) : "transparent"
        Behavior on color {
            ColorAnimation { duration: 200 }
        }
        FocusMark {
            control: row
            outset: 0
        }
    }
    contentItem: RowLayout {
        id: body
        spacing: 12
        EmojiAvatar {
            size: 40
            emoji: row.group.emoji
            tint: row.group.household ? row.theme.primary : row.theme.transfer
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "shared-group-name"
                Layout.fillWidth: true
                text: row.group.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: row.theme.foreground
            }
            Text {
                objectName: "shared-group-summary-" + row.group.ulid
                Layout.fillWidth: true
                text: row.group.summary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: row.theme.muted
            }
            BudgetMeter {
                objectName: "shared-group-meter-" + row.group.ulid
                visible: row.group.meter
                Layout.fillWidth: true
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                meterHeight: 6
                spent: row.group.spent
                budget: row.group.budget
                theme: row.theme
            }
            Text {
                objectName: "shared-group-my-" + row.group.ulid
                visible: row.group.hasMyLine
                Layout.fillWidth: true
                text: row.group.myLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: row.group.myTone < 0 ? row.theme.expense : row.group.myTone > 0 ? row.theme.income : row.theme.muted
            }
        }
        BudgetIcon {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: "chevron-right"
            color: row.theme.muted
            opacity: 0.7
        }
    }
}
