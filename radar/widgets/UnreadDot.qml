import QtQuick
import Zavrik.Radar

Rectangle {
    objectName: "unread-dot"
    implicitWidth: 8
    implicitHeight: 8
    radius: 4
    color: RadarTheme.primary
    Accessible.role: Accessible.StaticText
    Accessible.name: "New"
}
