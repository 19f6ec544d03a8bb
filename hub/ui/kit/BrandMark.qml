import QtQuick
import Zavrik.Hub

// The workspace's mark: a rounded square in a "primary" gradient with the letter "Z".
Item {
    id: root

    property real size: 28

    readonly property color gradientEnd: PageKit.mix(HubTheme.primary, HubTheme.charts[3], 0.45)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Canvas {
        id: square
        anchors.fill: parent

        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const gradient = ctx.createLinearGradient(0, 0, width, height);
            gradient.addColorStop(0, HubTheme.primary);
            gradient.addColorStop(1, root.gradientEnd);
            ctx.fillStyle = gradient;
            ctx.beginPath();
            ctx.roundedRect(0, 0, width, height, 0.3 * root.size, 0.3 * root.size);
            ctx.fill();
        }

        Connections {
            target: HubTheme
            function onChanged() {
                square.requestPaint();
            }
        }
    }

    Text {
        objectName: root.objectName.length > 0 ? root.objectName + ".letter" : ""
        anchors.centerIn: parent
        text: "Z"
        font: PageKit.font(HubTheme.fontFamilies, 0.46 * root.size, Font.Bold)
        color: HubTheme.primaryForeground
    }
}
