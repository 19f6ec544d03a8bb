import QtQuick
import Zavrik.Hub
import Zavrik.Kit

// An icon of the kit's set in one colour, drawn once per name, size and colour by the
// icon provider and shared by every view that shows it.
Item {
    id: root

    property string name
    property real size: 24
    property color color: HubTheme.foreground

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(Math.ceil(root.size), Math.ceil(root.size))
        fillMode: Image.PreserveAspectFit
        source: KitImages.icon(root.name, root.color)
    }
}
