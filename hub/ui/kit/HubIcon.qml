import QtQuick
import Zavrik.Hub

// An icon of the kit's set, drawn from its path data in one colour.
Canvas {
    id: root

    property string name
    property real size: 24
    property color color: HubTheme.foreground

    readonly property var _icon: name.length > 0 ? PageKit.icon(name) : ({})

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const icon = root._icon;
        if (!icon.paths)
            return;
        ctx.scale(width / icon.width, height / icon.height);
        ctx.fillStyle = root.color;
        for (const path of icon.paths) {
            ctx.fillRule = path.evenOdd ? Qt.OddEvenFill : Qt.WindingFill;
            ctx.path = path.d;
            ctx.fill();
        }
    }
}
