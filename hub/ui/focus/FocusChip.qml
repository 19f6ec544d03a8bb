import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// A choice or filter chip: a rounded outline, filled with the accent colour while selected.
// Space presses it.
T.AbstractButton {
    id: chip

    property bool selected: false

    implicitWidth: Math.max(48, label.implicitWidth + leftPadding + rightPadding)
    implicitHeight: 34
    leftPadding: 14
    rightPadding: 14
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.checked: selected
    Accessible.name: text

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Text {
        id: label
        text: chip.text
        textFormat: Text.PlainText
        font: PageKit.font(HubTheme.fontFamilies, 13.5, chip.selected ? Font.DemiBold : Font.Normal)
        color: chip.selected ? HubTheme.accentForeground : HubTheme.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    FocusMark {
        radius: height / 2
    }

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? HubTheme.accent : "transparent"
        border.width: 1
        border.color: chip.selected ? HubTheme.accent : HubTheme.border

        Ripple {
            anchors.fill: parent
            clipRadius: parent.radius
            pressed: chip.pressed
            anchor: chip
            active: chip.down || chip.hovered
            color: Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.06)
        }
    }
}
