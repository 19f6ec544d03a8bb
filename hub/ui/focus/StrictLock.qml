import QtQuick
import Zavrik.Hub

// A small lock on what a strict session holds; hovering it shows `message`.
Item {
    id: lock

    property string message

    implicitWidth: 18
    implicitHeight: 18

    HubIcon {
        anchors.centerIn: parent
        name: "lock"
        size: 14
        color: HubTheme.mutedForeground
    }

    HoverHandler {
        id: hover
    }

    HubToolTip {
        text: lock.message
        visible: hover.hovered && lock.message.length > 0
    }
}
