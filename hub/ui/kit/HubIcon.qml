import QtQuick
import Zavrik.Hub

// An icon of the kit's set in one colour, drawn once per name, size and colour by the
// icon provider and shared by every view that shows it.
Image {
    id: root

    property string name
    property real size: 24
    property color color: HubTheme.foreground

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size), Math.ceil(size))
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: KitImages.icon(name, color)
}
