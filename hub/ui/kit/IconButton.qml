import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// A round icon button with a tooltip, which also names it for assistive technology.
T.AbstractButton {
    id: control

    property string iconName
    property real iconSize: 24
    property color iconColor: HubTheme.mutedForeground
    property string toolTip

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: toolTip

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Item {
        HubIcon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.iconSize
            color: control.iconColor
            opacity: control.enabled ? 1 : 0.45
        }
    }

    background: Ripple {
        implicitWidth: 40
        implicitHeight: 40
        clipRadius: width / 2
        pressed: control.pressed
        anchor: control
        active: control.enabled && (control.down || control.hovered)
        color: Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.08)
    }

    FocusMark {
        radius: width / 2
        outset: 0
    }

    HubToolTip {
        text: control.toolTip
        // A button in a popup that closes under the pointer stays hovered.
        visible: control.hovered && control.visible && control.toolTip.length > 0
    }
}
