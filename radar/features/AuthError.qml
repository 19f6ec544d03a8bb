import QtQuick
import QtQuick.Layouts
import Zavrik.Radar

// A sign-in error: an icon and the message beside it, in the critical colour.
RowLayout {
    id: error

    required property string message

    spacing: 8

    RadarIcon {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 18
        Layout.preferredHeight: 18
        name: "priority"
        color: RadarTheme.critical
    }
    Text {
        objectName: "auth-error"
        Layout.fillWidth: true
        text: error.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: RadarTheme.critical
    }
}
