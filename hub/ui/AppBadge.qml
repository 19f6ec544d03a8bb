import QtQuick
import Zavrik.Hub

// An app's small badge: its icon on a square of its tint.
Rectangle {
    id: badge

    property string icon
    property color tint: HubTheme.primary

    implicitWidth: 28
    implicitHeight: 28
    radius: 8
    color: tint

    HubIcon {
        anchors.centerIn: parent
        name: badge.icon
        size: 17
        color: HubTheme.primaryForeground
    }
}
