import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The Activity tab: what happened on shared notes and lists, newest first, with the
// acknowledge button on other people's items. Pulling down syncs.
FocusScope {
    id: screen
    required property var pane
    property real bottomInset: 0
    readonly property var model: pane.newActivity(screen)
    // The page frame, which the shell asks to refresh on F5 when the focus is in its tabs.
    property alias pageFrame: frame

    LargeTitleScaffold {
        id: frame
        anchors.fill: parent
        focus: true
        key: "activity"
        title: "Activity"
        flickable: list
        refreshing: screen.model.refreshing
        refreshable: true
        onRefresh: screen.model.refresh()
        actions: [
            SyncStatusButton {
                pane: screen.pane
                run: () => frame.refresh()
            },
            IconButton {
                objectName: "open-settings"
                iconName: "settings"
                tip: "Settings"
                onClicked: screen.model.openSettings()
            }
        ]

        Item {
            anchors.fill: parent
            anchors.bottomMargin: screen.bottomInset

            BusyIndicator {
                objectName: "activity-loading"
                anchors.centerIn: parent
                running: screen.model.loading
                visible: running
            }
            Text {
                objectName: "activity-error"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: screen.model.errorText.length > 0
                text: screen.model.errorText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: NotesLook.error
            }

            ListView {
                id: list
                objectName: "activity-list"
                anchors.fill: parent
                visible: !screen.model.loading && screen.model.errorText.length === 0
                clip: true
                focus: true
                model: screen.model
                // One Tab stop for the feed, the current item: Up and Down move between the
                // items; Enter or Space acknowledges it where it offers Acknowledge.
                keyNavigationEnabled: true
                // What took the focus inside the list (an Acknowledge) is not remembered once
                // the focus leaves: Tab back into the list lands on the current item.
                onActiveFocusChanged: if (!activeFocus && currentItem) currentItem.focus = true
                // The feed's one card, as a grouped section draws it, under the rows.
                Rectangle {
                    objectName: "activity-card"
                    parent: list.contentItem
                    z: -1
                    visible: list.count > 0
                    x: 16
                    y: 0
                    width: list.width - 32
                    height: Math.max(0, list.contentHeight - (list.headerItem ? list.headerItem.height : 0)
                                     - (list.footerItem ? list.footerItem.height : 0))
                    radius: 16
                    color: NotesLook.surface
                    border.color: NotesLook.hairline
                }
                header: EmptyState {
                    width: list.width
                    visible: screen.model.empty
                    height: visible ? implicitHeight + 48 : 12
                    prefix: "activity-empty"
                    icon: "bell"
                    title: "All quiet"
                    message: "Edits, completions and shares on your notes and lists show up here. Acknowledge one so everyone knows you saw it."
                }
                delegate: Item {
                    id: card
                    required property var model
                    required property int index
                    readonly property color accent: model.success ? NotesLook.success : NotesLook.primary
                    objectName: "activity-" + model.ulid
                    width: ListView.view.width
                    implicitHeight: content.implicitHeight + 24

                    function acknowledge() {
                        if (card.model.ackAction === "button")
                            screen.model.acknowledge(card.model.ulid);
                    }
                    activeFocusOnTab: ListView.isCurrentItem
                    Keys.onReturnPressed: acknowledge()
                    Keys.onEnterPressed: acknowledge()
                    Keys.onSpacePressed: acknowledge()

                    FocusMark {
                        x: 16
                        width: card.width - 32
                        outset: 0
                        radius: 8
                    }
                    Rectangle {
                        visible: card.index > 0
                        x: 32
                        width: parent.width - 48
                        height: 1
                        color: NotesLook.hairline
                    }
                    RowLayout {
                        id: content
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 30
                        anchors.rightMargin: 30
                        spacing: 12
                        PersonAvatar {
                            Layout.alignment: Qt.AlignTop
                            size: 36
                            initials: card.model.avatar
                            tone: card.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Text {
                                    objectName: "activity-who-" + card.model.ulid
                                    text: card.model.who
                                    textFormat: Text.PlainText
                                    font.pixelSize: 15
                                    font.bold: true
                                    color: NotesLook.foreground
                                }
                                Text {
                                    objectName: "activity-verb-" + card.model.ulid
                                    text: " " + card.model.verb
                                    textFormat: Text.PlainText
                                    font.pixelSize: 15
                                    color: NotesLook.foreground
                                }
                                Text {
                                    objectName: "activity-subject-" + card.model.ulid
                                    Layout.fillWidth: true
                                    visible: card.model.title.length > 0
                                    text: " · " + card.model.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 15
                                    color: NotesLook.muted
                                }
                                Item {
                                    Layout.fillWidth: true
                                    visible: card.model.title.length === 0
                                }
                            }
                            Row {
                                spacing: 4
                                KitIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: card.model.icon === "note" ? "sticky-note" : card.model.icon === "list" ? "list"
                                          : card.model.icon === "task-done" ? "check-circle" : "circle"
                                    size: 12
                                    color: NotesLook.muted
                                }
                                Text {
                                    objectName: "activity-when-" + card.model.ulid
                                    text: card.model.when
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: NotesLook.muted
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                visible: card.model.acknowledgeable
                                spacing: 6
                                KitIcon {
                                    name: "eye"
                                    size: 12
                                    color: NotesLook.muted
                                }
                                Text {
                                    objectName: "activity-acks-" + card.model.ulid
                                    Layout.fillWidth: true
                                    text: card.model.ackText
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: NotesLook.muted
                                }
                                Pill {
                                    objectName: "ack-pill-" + card.model.ulid
                                    visible: card.model.ackAction === "pill"
                                    iconName: "check"
                                    label: card.model.pillText
                                    tone: NotesLook.success
                                }
                                Button {
                                    objectName: "ack-" + card.model.ulid
                                    visible: card.model.ackAction === "button"
                                    text: "Acknowledge"
                                    flat: true
                                    onClicked: screen.model.acknowledge(card.model.ulid)
                                    background: Rectangle {
                                        radius: height / 2
                                        color: Qt.rgba(NotesLook.primary.r, NotesLook.primary.g, NotesLook.primary.b, 0.14)
                                    }
                                    contentItem: Row {
                                        spacing: 4
                                        KitIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "double-check"
                                            size: 14
                                            color: NotesLook.primary
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: "Acknowledge"
                                            font.pixelSize: 13
                                            font.bold: true
                                            color: NotesLook.primary
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                footer: Item { width: 1; height: 48 }
            }
        }
    }
}
