import QtQuick
import QtQuick.Controls
import Zavrik.Budget
import Zavrik.Kit

// A round title-bar button on the surface colour; without a handler it is disabled.
AbstractButton {
    id: button

    required property BudgetTheme theme
    property string iconName
    property string toolTip
    // Set to false for a button that has nothing to do.
    property bool active: true

    signal pressedAction

    implicitWidth: 40
    implicitHeight: 40
    enabled: active
    focusPolicy: Qt.StrongFocus
    Accessible.name: toolTip
    ToolTip.visible: hovered && toolTip.length > 0
    ToolTip.text: toolTip
    onClicked: pressedAction()

    background: Rectangle {
        radius: width / 2
        color: button.theme.surface
        opacity: button.enabled ? 1 : 0.5
        FocusMark {
            control: button
            radius: width / 2
        }
    }
    contentItem: Item {
        BudgetIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: button.iconName
            color: button.theme.foreground
        }
    }
}
