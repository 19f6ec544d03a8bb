import QtQuick
import Zavrik.Radar

// A fully rounded pill in the level's colour holding its label in capitals.
Rectangle {
    id: tag

    required property int level
    required property string label

    readonly property color tint: RadarTheme.levelColor(level)

    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)

    Text {
        id: text
        anchors.centerIn: parent
        text: tag.label.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: 800
        font.letterSpacing: 0.6
        color: tag.tint
    }
}
