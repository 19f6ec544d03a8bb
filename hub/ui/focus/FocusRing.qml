import QtQuick
import Zavrik.Hub

// The countdown ring: the primary colour over a muted track, filled to `progress` (0..1)
// from the top, clockwise, with round ends.
Canvas {
    id: ring

    property real progress: 0
    property real stroke: 8
    property color trackColor: HubTheme.muted
    property color fillColor: HubTheme.primary

    implicitWidth: 220
    implicitHeight: 220

    onProgressChanged: requestPaint()
    onTrackColorChanged: requestPaint()
    onFillColorChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const r = (Math.min(width, height) - stroke) / 2;
        const cx = width / 2;
        const cy = height / 2;
        ctx.lineWidth = stroke;
        ctx.lineCap = "round";
        ctx.strokeStyle = trackColor;
        ctx.beginPath();
        ctx.arc(cx, cy, r, 0, 2 * Math.PI);
        ctx.stroke();
        const p = Math.max(0, Math.min(1, progress));
        if (p <= 0)
            return;
        ctx.strokeStyle = fillColor;
        ctx.beginPath();
        ctx.arc(cx, cy, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * p);
        ctx.stroke();
    }
}
