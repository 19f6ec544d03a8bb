import QtQuick
import Zavrik.Budget

// A round choice of a palette (a colour or an icon): a click picks it, and so do Enter and
// Space once Tab has reached it; a ring shows where the keys are.
Rectangle {
    id: swatch

    required property BudgetTheme theme
    property bool chosen: false

    signal picked

    radius: width / 2
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.checkable: true
    Accessible.checked: chosen
    Keys.onReturnPressed: picked()
    Keys.onEnterPressed: picked()
    Keys.onSpacePressed: picked()

    TapHandler {
        onTapped: swatch.picked()
    }
    Rectangle {
        objectName: "swatch-focus"
        anchors.fill: parent
        anchors.margins: -4
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: swatch.theme.primary
        visible: swatch.activeFocus
    }
}
