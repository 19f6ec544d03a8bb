import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// The workspace's text button: no fill, its label in the theme's text-button colour.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    font: PageKit.asTyped(HubTheme.buttonFont)
    hoverEnabled: true
    Accessible.name: text

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    // An icon of the set before the label, when named.
    property string iconName

    contentItem: Row {
        spacing: 8

        HubIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName.length > 0
            name: control.iconName.length > 0 ? control.iconName : "apps"
            size: 18
            color: control.enabled ? HubTheme.textButtonText : HubTheme.mutedForeground
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.enabled ? HubTheme.textButtonText : HubTheme.mutedForeground
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    background: Item {
        implicitWidth: 48
        implicitHeight: HubTheme.buttonHeight

        Ripple {
            anchors.fill: parent
            clipRadius: HubTheme.controlRadius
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
