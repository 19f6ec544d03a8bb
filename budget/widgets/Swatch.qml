import QtQuick
import Zavrik.Budget
import Zavrik.Kit

// A round choice of a palette (a colour or an icon): a click picks it, and so do Enter and
// Space once Tab has reached it; the kit's mark shows where the keys are.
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
    FocusMark {
        radius: swatch.radius
    }
}
