import QtQuick
import Zavrik.Kit

// A rounded square in a colour holding a white icon of the kit's set.
Rectangle {
    id: tile
    property string iconName: ""
    property color tone: NotesLook.accent
    property int size: 30
    width: size
    height: size
    radius: 0.27 * size
    color: tone
    KitIcon {
        anchors.centerIn: parent
        name: tile.iconName
        size: Math.round(0.6 * tile.size)
        color: "white"
    }
}
