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
    // The page frame, which the shell asks to refresh on F5 when the focus is in its tabs.
    property alias pageFrame: frame

    LargeTitleScaffold {
        id: frame
        anchors.fill: parent
        focus: true
        key: "shared"
        title: "Shared with me"
        flickable: flick
        refreshable: true
        refreshing: screen.model.refreshing
        onRefresh: screen.model.refresh()
        actions: [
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
            },
            SyncStatusButton {
                pane: screen.pane
                run: () => frame.refresh()
            }
        ]

        Flickable {
            id: flick
            objectName: "shared-page"
            anchors.fill: parent
            anchors.bottomMargin: screen.bottomInset
            contentWidth: width
            contentHeight: Math.max(column.implicitHeight + 48, height + 1)
            clip: true
            focus: true

            ColumnLayout {
                id: column
                width: flick.width
                spacing: 16
                EmptyState {
                    Layout.fillWidth: true
                    Layout.topMargin: 48
                    visible: screen.model.empty
                    prefix: "shared-empty"
                    icon: "people"
                    title: "Nothing shared yet"
                    message: "When a friend shares a note or list with you, it appears here. Add friends to start sharing."
                    action: Button {
                        id: emptyFriends
                        objectName: "shared-empty-friends"
                        text: "Friends"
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
}
