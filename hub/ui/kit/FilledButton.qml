import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// The workspace's filled button: "primary" with its label in "primary-foreground".
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: HubTheme.buttonPadding
    rightPadding: HubTheme.buttonPadding
    font: PageKit.asTyped(HubTheme.filledButtonFont)
    hoverEnabled: true
    Accessible.name: text

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: HubTheme.primaryForeground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: HubTheme.buttonHeight
        radius: HubTheme.controlRadius
        color: HubTheme.primary
        opacity: control.enabled ? 1 : 0.45

        Ripple {
            anchors.fill: parent
            clipRadius: parent.radius
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.hovered)
            color: Qt.rgba(HubTheme.primaryForeground.r, HubTheme.primaryForeground.g,
                           HubTheme.primaryForeground.b, 0.16)
        }
    }

    // Where the keyboard is; a lighter fill alone reads as disabled.
    FocusMark {
        radius: HubTheme.controlRadius
    }
}
