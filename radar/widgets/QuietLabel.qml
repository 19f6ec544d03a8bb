import QtQuick
import Zavrik.Radar

// An outlined pill without fill; muted unless given a colour.
Rectangle {
    id: label

    property string text
    property color tint: RadarTheme.muted

    implicitWidth: content.implicitWidth + 14
    implicitHeight: content.implicitHeight + 4
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.5)

    Text {
        id: content
        anchors.centerIn: parent
        text: label.text
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: label.tint
    }
}
