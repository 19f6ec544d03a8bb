import QtQuick

// A spinning ring 18 across with a stroke of 2, shown while something runs.
Item {
    id: ring

    property color color: "white"

    implicitWidth: 18
    implicitHeight: 18

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.strokeStyle = ring.color;
            ctx.lineWidth = 2;
            ctx.lineCap = "round";
            ctx.beginPath();
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - 2) / 2, 0, 1.5 * Math.PI);
            ctx.stroke();
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: ring.visible
        }
    }

    onColorChanged: arc.requestPaint()
}
