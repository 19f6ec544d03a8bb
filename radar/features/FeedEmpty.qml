import QtQuick
import QtQuick.Layouts
import Zavrik.Radar

// What an empty list says, or why it could not load.
ColumnLayout {
    id: empty

    required property var page

    objectName: "feed-empty"
    spacing: 8

    Item {
        Layout.preferredHeight: 96
    }
    RadarIcon {
        objectName: "feed-empty-icon"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 44
        Layout.preferredHeight: 44
        name: empty.page.emptyIcon
        color: RadarTheme.muted
    }
    Text {
        objectName: "feed-empty-title"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: empty.page.emptyTitle
        textFormat: Text.PlainText
        font.pixelSize: 17
        font.bold: true
        color: RadarTheme.foreground
    }
    Text {
        objectName: "feed-empty-text"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: empty.page.emptyText
        textFormat: Text.PlainText
        color: RadarTheme.muted
    }
}
