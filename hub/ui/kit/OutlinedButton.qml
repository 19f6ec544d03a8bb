import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// The workspace's outlined button: no fill, a thin outline and its label in the theme's
// outlined-button colour.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: HubTheme.buttonPadding
    rightPadding: HubTheme.buttonPadding
    font: PageKit.asTyped(HubTheme.buttonFont)
    hoverEnabled: true
    Accessible.name: text

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? HubTheme.outlinedButtonText : HubTheme.mutedForeground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: HubTheme.buttonHeight
        radius: HubTheme.controlRadius
        color: "transparent"
        border.width: 1
        border.color: HubTheme.outline

        Ripple {
            anchors.fill: parent
            clipRadius: parent.radius
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.hovered)
            color: Qt.rgba(HubTheme.primary.r, HubTheme.primary.g, HubTheme.primary.b, 0.12)
        }
    }

    // Where the keyboard is; a lighter fill alone reads as disabled.
    FocusMark {
        radius: HubTheme.controlRadius
    }
}
