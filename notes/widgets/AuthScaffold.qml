import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Kit

// The frame of the sign-in and registration pages: centred, at most 420 wide, scrolling
// when it does not fit; the app's mark and name above the page's title and fields.
FocusScope {
    id: scaffold
    property string title: ""
    property string subtitle: ""
    default property alias fields: slot.data

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(420, flick.width - 48)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.contentHeight - implicitHeight) / 2)
            spacing: 10

            Rectangle {
                objectName: "auth-mark"
                Layout.alignment: Qt.AlignHCenter
                width: 64
                height: 64
                radius: 18
                color: NotesLook.violet
                KitIcon {
                    anchors.centerIn: parent
                    name: "app-notes"
                    color: "white"
                    size: 32
                }
            }
            Text {
                Layout.fillWidth: true
                text: "Zavrik Notes"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 30
                font.weight: Font.ExtraBold
                color: NotesLook.foreground
            }
            Text {
                Layout.fillWidth: true
                text: "Notes, shared lists and reminders that everyone sees."
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: NotesLook.muted
            }
            Item { Layout.preferredHeight: 12 }
            Text {
                objectName: "auth-title"
                Layout.fillWidth: true
                text: scaffold.title
                font.pixelSize: 22
                font.bold: true
                color: NotesLook.foreground
            }
            Text {
                objectName: "auth-subtitle"
                Layout.fillWidth: true
                text: scaffold.subtitle
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: NotesLook.muted
            }
            ColumnLayout {
                id: slot
                Layout.fillWidth: true
                spacing: 12
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: "A Tarnwick app"
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 12
                color: NotesLook.muted
            }
        }
    }
}
