import QtQuick
import Zavrik.Hub

// The window wallpaper: "wall-base" with two soft glows of "wall-1", one from the top
// left and one from the bottom right; its child is laid over both and fills the area.
Item {
    id: root

    default property alias content: contentLayer.data

    Rectangle {
        objectName: root.objectName.length > 0 ? root.objectName + ".base" : ""
        anchors.fill: parent
        color: HubTheme.wallBase
    }

    Canvas {
        id: glows
        // The glows change slowly across the area: painted at a quarter of the size and
        // scaled up they look the same and repaint cheaply while the window is resized.
        width: root.width / 4
        height: root.height / 4
        scale: 4
        transformOrigin: Item.TopLeft
        smooth: true

        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const wall = HubTheme.wall1;
            const shorter = Math.min(width, height);
            // Centre in alignment coordinates ((-1, -1) top left, (1, 1) bottom right),
            // radius relative to the shorter side.
            const glow = (ax, ay, r) => {
                const cx = width / 2 * (1 + ax);
                const cy = height / 2 * (1 + ay);
                const gradient = ctx.createRadialGradient(cx, cy, 0, cx, cy, r * shorter);
                gradient.addColorStop(0, wall);
                gradient.addColorStop(1, Qt.rgba(wall.r, wall.g, wall.b, 0));
                ctx.fillStyle = gradient;
                ctx.fillRect(0, 0, width, height);
            };
            glow(-0.9, -1.1, 1.1);
            glow(1.1, 1.2, 1.0);
        }

        Connections {
            target: HubTheme
            function onChanged() {
                glows.requestPaint();
            }
        }
    }

    Item {
        id: contentLayer
        anchors.fill: parent

        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.fill = contentLayer;
        }
    }
}
