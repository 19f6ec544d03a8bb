import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The Shared tab: lists and notes friends share with the user, from the last sync, and
// the Friends button with the number of incoming requests. Pulling down syncs.
FocusScope {
    id: screen
    required property var pane
    property real bottomInset: 0
    readonly property var model: pane.newShared(screen)

    RowLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        spacing: 0
        Item { Layout.fillWidth: true }
        IconButton {
            objectName: "open-friends"
            iconName: "people"
            tip: "Friends"
            onClicked: screen.model.openFriends()
            Rectangle {
                objectName: "friends-badge"
                visible: screen.model.requests > 0
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                width: Math.max(16, badgeText.implicitWidth + 6)
                height: 16
                radius: 8
                color: NotesLook.danger
                Text {
                    id: badgeText
                    objectName: "friends-badge-count"
                    anchors.centerIn: parent
                    text: screen.model.requests
                    font.pixelSize: 10
                    color: "white"
                }
            }
        }
        SyncStatusButton { pane: screen.pane }
        Item { Layout.preferredWidth: 4 }
    }

    BusyIndicator {
        objectName: "shared-refreshing"
        anchors.horizontalCenter: parent.horizontalCenter
        y: bar.height + 4
        z: 2
        width: 28
        height: 28
        running: screen.model.refreshing
        visible: running
    }

    Flickable {
        id: flick
        objectName: "shared-page"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screen.bottomInset
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight + 48, height + 1)
        clip: true
        focus: true
        onDragEnded: if (contentY - originY < -80) screen.model.refresh()

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 16

            Text {
                objectName: "shared-title"
                Layout.leftMargin: 16
                text: "Shared with me"
                font.pixelSize: 34
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.8
                color: NotesLook.foreground
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 48
                visible: screen.model.empty
                spacing: 12
                EmptyState {
                    Layout.fillWidth: true
                    prefix: "shared-empty"
                    icon: "people"
                    title: "Nothing shared yet"
                    message: "When a friend shares a note or list with you, it appears here. Add friends to start sharing."
                }
                Button {
                    id: emptyFriends
                    objectName: "shared-empty-friends"
                    Layout.alignment: Qt.AlignHCenter
                    font.capitalization: Font.MixedCase
                    text: "Friends"
                    Keys.onReturnPressed: clicked()
                    onClicked: screen.model.openFriends()
                    contentItem: Row {
                        spacing: 6
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "person-add"
                            size: 16
                            color: NotesLook.primary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: emptyFriends.text
                            font: emptyFriends.font
                            color: NotesLook.primary
                        }
                    }
                }
            }

            GroupedSection {
                objectName: "section-lists"
                Layout.fillWidth: true
                visible: screen.model.lists.length > 0
                hasRows: screen.model.lists.length > 0
                title: "Lists"
                Repeater {
                    model: screen.model.lists
                    delegate: TaskListTile {
                        required property var modelData
                        Layout.fillWidth: true
                        list: modelData
                        onOpen: screen.model.openList(modelData.ulid)
                    }
                }
            }

            GroupedSection {
                objectName: "section-notes"
                Layout.fillWidth: true
                visible: screen.model.notes.length > 0
                hasRows: screen.model.notes.length > 0
                title: "Notes"
                Repeater {
                    model: screen.model.notes
                    delegate: NoteTile {
                        required property var modelData
                        Layout.fillWidth: true
                        note: modelData
                        onOpen: screen.model.openNote(modelData.ulid)
                    }
                }
            }
        }
    }
}
