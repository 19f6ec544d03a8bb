import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// The standalone app's sign-in pages: the Radar mark and name, then a card with a title,
// a subtitle and the page's own controls, in one centred column that scrolls when short.
FocusScope {
    id: scaffold

    required property string title
    required property string subtitle
    default property alias content: cardColumn.data

    Rectangle {
        anchors.fill: parent
        color: RadarTheme.background
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(420, flick.width - 32)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.contentHeight - implicitHeight) / 2)
            spacing: 12

            Rectangle {
                objectName: "radar-mark"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                radius: 18
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: "#6C4BD8"
                    }
                    GradientStop {
                        position: 1
                        color: "#8E6BF5"
                    }
                }
                RadarIcon {
                    anchors.centerIn: parent
                    width: 30
                    height: 30
                    name: "app-radar"
                    color: "white"
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Zavrik Radar"
                textFormat: Text.PlainText
                font.pixelSize: 26
                font.weight: Font.ExtraBold
                color: RadarTheme.foreground
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Security advisories for everything we run."
                textFormat: Text.PlainText
                color: RadarTheme.muted
            }
            RadarCard {
                Layout.fillWidth: true
                Layout.topMargin: 8
                padding: 20

                Text {
                    objectName: "auth-title"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: scaffold.title
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                    color: RadarTheme.foreground
                }
                Text {
                    objectName: "auth-subtitle"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                    wrapMode: Text.Wrap
                    text: scaffold.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: RadarTheme.muted
                }
                ColumnLayout {
                    id: cardColumn
                    Layout.fillWidth: true
                    spacing: 12
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "A Tarnwick app"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: RadarTheme.muted
            }
        }
    }
}
