import QtQuick
import Zavrik.Budget

// A small outlined pill with a list mark and the number of line items.
Rectangle {
    id: badge

    required property BudgetTheme theme
    property int count: 0

    implicitWidth: label.implicitWidth + 14
    implicitHeight: 18
    radius: 9
    color: "transparent"
    border.width: 1
    border.color: theme.muted

    Text {
        id: label
        anchors.centerIn: parent
        text: "\u2630 " + badge.count
        font.pixelSize: 11
        font.bold: true
        color: badge.theme.muted
    }
}
