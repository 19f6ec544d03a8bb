import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// An outlined button with an optional icon before its label; Enter presses it too.
T.Button {
    id: control

    property string iconName

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: HubTheme.buttonPadding
    rightPadding: HubTheme.buttonPadding
    font: PageKit.asTyped(HubTheme.buttonFont)
    hoverEnabled: true
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Row {
        spacing: 8

        HubIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName.length > 0
            name: control.iconName
            size: 18
            color: HubTheme.outlinedButtonText
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: HubTheme.outlinedButtonText
        }
    }

    FocusMark {
        radius: HubTheme.controlRadius
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: HubTheme.buttonHeight
        radius: HubTheme.controlRadius
        color: "transparent"
        border.width: 1
        border.color: HubTheme.border
        opacity: control.enabled ? 1 : 0.45

        Ripple {
            anchors.fill: parent
            clipRadius: parent.radius
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.hovered)
            color: Qt.rgba(HubTheme.primary.r, HubTheme.primary.g, HubTheme.primary.b, 0.12)
        }
    }
}
