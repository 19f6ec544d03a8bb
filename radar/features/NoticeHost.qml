import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zavrik.Radar

// The pane's one notice, with its action when it has one. It belongs to the page it was
// raised on: it hides while another page is shown and is there again on return.
Rectangle {
    id: host

    required property var notices
    // The key of the page shown now.
    property string page
    property string owner

    function dismiss() { host.notices.dismiss(); }

    objectName: "radar-notice"
    visible: notices.shown && owner === page
    implicitWidth: Math.min(row.implicitWidth + 20, 560)
    implicitHeight: Math.max(48, row.implicitHeight + 8)
    radius: 10
    color: RadarTheme.foreground

    Connections {
        target: host.notices
        function onChanged() {
            if (host.notices.shown)
                host.owner = host.page;
        }
    }

    Text {
        id: oneLine
        visible: false
        text: host.notices.text
        textFormat: Text.PlainText
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        spacing: 8

        Text {
            objectName: "radar-notice-text"
            Layout.fillWidth: true
            // Wraps past 400 px: a wrapping text has no width of its own to offer the row.
            Layout.preferredWidth: Math.min(400, oneLine.implicitWidth)
            text: host.notices.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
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
        ToolButton {
            objectName: "radar-notice-close"
            visible: host.notices.actionText.length > 0
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Dismiss"
            ToolTip.visible: hovered
            ToolTip.text: "Dismiss"
            implicitWidth: 40
            implicitHeight: 40
            onClicked: host.dismiss()
            contentItem: Item {
                RadarIcon {
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    name: "close"
                    color: RadarTheme.background
                }
            }
        }
    }
}
