import QtQuick
import Zavrik.Budget

// A round tick: a filled check mark in the primary colour when checked, else an empty
// circle in the muted colour at half opacity.
Item {
    id: tick

    required property BudgetTheme theme
    property bool checked: false
    property real size: 22

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: tick.checked ? tick.theme.primary : "transparent"
        border.width: tick.checked ? 0 : 1.5
        border.color: tick.theme.muted
        opacity: tick.checked ? 1 : 0.5
    }
    BudgetIcon {
        visible: tick.checked
        anchors.centerIn: parent
        width: tick.size * 0.6
        height: tick.size * 0.6
        name: "check"
        color: tick.theme.onPrimary
    }
}
