import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The Reminders tab: pending reminders, "Overdue" first, then one group per day; the
// reminders-off row leads to the settings.
FocusScope {
    id: screen
    required property var pane
    property real bottomInset: 0
    readonly property var model: pane.newReminders(screen)
    // The page frame, which the shell asks to refresh on F5 when the focus is in its tabs.
    property alias pageFrame: frame

    LargeTitleScaffold {
        id: frame
        anchors.fill: parent
        focus: true
        key: "reminders"
        title: "Reminders"
        flickable: list
        refreshing: screen.pane.syncIcon === "progress"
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
                anchors.centerIn: parent
                running: screen.model.loading
                visible: running
            }
            Text {
                objectName: "reminders-error"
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
                objectName: "reminders-list"
                anchors.fill: parent
                visible: !screen.model.loading && screen.model.errorText.length === 0
                clip: true
                focus: true
                model: screen.model.tiles
                // Each reminder is a Tab stop; Up and Down move between them; the focused one
                // takes Enter (open) and Space (tick).
                keyNavigationEnabled: true
                // What took the focus inside the list (the header's row) is not remembered once
                // the focus leaves: Tab back into the list lands on the current reminder.
                onActiveFocusChanged: if (!activeFocus && currentItem) currentItem.focus = true
                header: ColumnLayout {
                    width: list.width
                    spacing: 0
                    GroupedSection {
                        visible: screen.model.remindersOff
                        Layout.fillWidth: true
                        ItemDelegate {
                            objectName: "reminders-off"
                            Layout.fillWidth: true
                            onClicked: screen.model.openSettings()
                            contentItem: RowLayout {
                                spacing: 12
                                Rectangle {
                                    width: 30
                                    height: 30
                                    radius: 8
                                    color: NotesLook.muted
                                    KitIcon {
                                        anchors.centerIn: parent
                                        name: "bell-off"
                                        size: 14
                                        color: "white"
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        text: "Device notifications are off"
                                        font.pixelSize: 16
                                        color: NotesLook.foreground
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: "Turn them on in Settings to be reminded on this device."
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 13
                                        color: NotesLook.muted
                                    }
                                }
                                KitIcon {
                                    name: "chevron-right"
                                    size: 20
                                    color: NotesLook.muted
                                }
                            }
                        }
                    }
                    GroupedSection {
                        visible: screen.model.remindersUnavailable
                        Layout.fillWidth: true
                        ColumnLayout {
                            objectName: "reminders-unavailable"
                            Layout.fillWidth: true
                            Layout.margins: 12
                            spacing: 2
                            Text {
                                text: "Reminders can't pop up on this device"
                                font.pixelSize: 16
                                color: NotesLook.error
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "The desktop's notification service could not be set up, so no reminder will ring while this stays so. Your tasks keep their reminder times."
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                                color: NotesLook.muted
                            }
                        }
                    }
                    EmptyState {
                        visible: screen.model.empty
                        Layout.fillWidth: true
                        Layout.topMargin: 48
                        prefix: "reminders-empty"
                        icon: "alarm"
                        title: "No reminders"
                        message: "Add a reminder to any task and it shows up here. It rings on this device even when you are offline."
                    }
                }
                section.property: "section"
                section.delegate: Text {
                    required property string section
                    objectName: "section-" + section
                    text: section
                    leftPadding: 16
                    topPadding: 14
                    bottomPadding: 6
                    font.pixelSize: 19
                    font.bold: true
                    color: section === "Overdue" ? NotesLook.danger : NotesLook.foreground
                }
                delegate: TaskTile {
                    required property var model
                    required property int index
                    width: ListView.view.width
                    task: model
                    onToggled: done => screen.model.toggle(model.ulid, done)
                    onOpen: {
                        list.currentIndex = index;
                        screen.model.openTask(model.ulid);
                    }
                }
                footer: Item { width: 1; height: 48 }
            }
        }
    }
}
