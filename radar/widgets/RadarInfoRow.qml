import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// One row of a card that only shows, drawn as a RadarRow: no Tab stop of its own; the
// controls placed in it (a switch, steppers) take the keys.
Control {
    id: row

    property string text
    property string leadingIcon
    property color iconColor: RadarTheme.muted
    property string subtitle
    property int subtitleLines: 1
    property string trailingIcon
    property string trailingText
    property color trailingColor: RadarTheme.muted
    property bool trailingBold: false
    // A small filled circle in this colour in place of the icon.
    property color mark: "transparent"

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    implicitWidth: leftPadding + rightPadding + implicitContentWidth
    implicitHeight: Math.max(48, topPadding + bottomPadding + implicitContentHeight)

    contentItem: RadarRowBody {
        source: row
    }
}
