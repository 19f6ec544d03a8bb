import QtQuick
import Zavrik.Budget

// A coloured rounded square with a white icon in its middle.
Rectangle {
    id: square

    property string iconName
    property real size: 32

    width: size
    height: size
    radius: 0.26 * size
    color: "#6C4BD8"

    BudgetIcon {
        anchors.centerIn: parent
        width: 0.6 * square.size
        height: 0.6 * square.size
        name: square.iconName
        color: "white"
    }
}
