import QtQuick
import Zavrik.Radar

// A section's title in capitals, small, bold and spaced out, with more room above than below.
Item {
    id: heading

    required property string text

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 22

    Text {
        id: label
        objectName: "heading-" + heading.text.toLowerCase().replace(/[^a-z]+/g, "-")
        y: 16
        text: heading.text.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.bold: true
        font.letterSpacing: 1.2
        color: RadarTheme.muted
    }
}
