import QtQuick
import QtQuick.Controls
import Zavrik.Radar

// A filled or outlined button of the radar sheets.
Button {
    id: button

    property bool filled: true

    implicitHeight: 44
    flat: !filled
    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: button.filled ? RadarTheme.onPrimary : RadarTheme.primary
    }
    background: Rectangle {
        radius: 12
        color: button.filled ? RadarTheme.primary : "transparent"
        border.width: button.filled ? 0 : 1
        border.color: RadarTheme.line
        opacity: button.down ? 0.85 : 1
    }
}
