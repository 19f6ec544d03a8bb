import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zavrik.Radar

// The pane's one notice, with its action when it has one.
Rectangle {
    id: host

    required property var notices

    objectName: "radar-notice"
    visible: notices.shown
    implicitWidth: Math.min(row.implicitWidth + 32, 560)
    implicitHeight: 48
    radius: 10
    color: RadarTheme.foreground

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12

        Text {
            objectName: "radar-notice-text"
            Layout.fillWidth: true
            text: host.notices.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: RadarTheme.background
        }
        Button {
            objectName: "radar-notice-action"
            visible: host.notices.actionText.length > 0
            flat: true
            // The app's ink is dark on light pages; on this bar it would not show.
            Material.foreground: RadarTheme.background
            text: host.notices.actionText
            onClicked: host.notices.act()
        }
    }
}
