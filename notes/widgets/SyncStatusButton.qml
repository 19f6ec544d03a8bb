import QtQuick
import QtQuick.Controls

// The sync state as a button of the title bar; pressing starts a sync (not awaited), or
// the page's refresh where the page has one.
IconButton {
    id: button
    required property var pane
    property var run: () => pane.syncNow()
    objectName: "sync-status"
    enabled: pane.syncEnabled
    tip: pane.syncTooltip
    tone: pane.syncColour === "error" ? NotesLook.error : pane.syncColour === "primary" ? NotesLook.primary : NotesLook.muted
    iconName: pane.syncIcon === "progress" ? "" : pane.syncIcon
    onClicked: run()

    BusyIndicator {
        anchors.centerIn: parent
        width: 20
        height: 20
        running: button.pane.syncIcon === "progress"
        visible: running
    }
    Rectangle {
        visible: button.pane.syncBadge > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        width: Math.max(16, badgeText.implicitWidth + 6)
        height: 16
        radius: 8
        color: NotesLook.primary
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: button.pane.syncBadge
            font.pixelSize: 10
            color: NotesLook.primaryInk
        }
    }
}
