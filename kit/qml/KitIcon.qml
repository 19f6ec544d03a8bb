import QtQuick
import Zavrik.Kit

// An icon of the kit's set in one colour (`name` is an SVG of assets/icons without ".svg"),
// drawn once per name, size and colour by the icon provider and shared by every view.
Item {
    id: root

    property string name
    property real size: 20
    property color color: "black"

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(Math.ceil(root.size), Math.ceil(root.size))
        fillMode: Image.PreserveAspectFit
        source: KitImages.icon(root.name, root.color)
    }
}
