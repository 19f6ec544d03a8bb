import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// One row of a card that acts: a leading icon or mark, a title, an optional second line
// and a trailing icon or text; Tab reaches it, a click, Enter or Space runs it. A row that
// only shows is a RadarInfoRow.
ItemDelegate {
    id: row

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
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    leftPadding: 16
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10

    background: Rectangle {
        color: row.down || row.hovered ? Qt.rgba(RadarTheme.foreground.r, RadarTheme.foreground.g,
                                                                    RadarTheme.foreground.b, 0.05) : "transparent"
        radius: 12
    }

    contentItem: RadarRowBody {
        source: row
    }
}
