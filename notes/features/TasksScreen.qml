import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes

// The Tasks tab: the lists ("My lists", then "Shared with me") and, on wide panes, the
// selected list beside them.
FocusScope {
    id: screen
    required property var pane
    property bool wide: false
    property real bottomInset: 0
    readonly property var model: pane.newTasksScreen(screen)
    // The page frame, which the shell asks to refresh on F5 when the focus is in its tabs.
    property alias pageFrame: listSide

    Binding {
        target: screen.model
        property: "wide"
        value: screen.wide
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        LargeTitleScaffold {
            id: listSide
            objectName: "tasks-list-side"
            Layout.fillHeight: true
            Layout.preferredWidth: screen.wide ? screen.pane.masterWidth(screen.width) : screen.width
            Layout.fillWidth: !screen.wide
            focus: true
            key: "tasks"
            title: "Tasks"
            flickable: list
            refreshable: true
            refreshing: screen.pane.syncIcon === "progress"
            onRefresh: screen.model.refresh()
            actions: [
                SyncStatusButton {
                    pane: screen.pane
                    run: () => listSide.refresh()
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
                    objectName: "tasks-error"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: screen.model.errorText.length > 0
                    text: screen.model.errorText
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: NotesLook.error
                }
                EmptyState {
                    objectName: "tasks-empty"
                    visible: screen.model.empty
                    width: parent.width
                    y: listSide.contentTop + 48
                    prefix: "tasks-empty"
                    icon: "checklist"
                    title: "No lists yet"
                    message: "Make a grocery list, a chore chart or a project checklist. Share it and everyone ticks together."
                    action: Button {
                        objectName: "new-list-button"
                        width: Math.max(180, implicitWidth)
                        height: 48
                        text: "+  New list"
                        highlighted: true
                        onClicked: screen.model.newList()
                    }
                }

                ListView {
                    id: list
                    objectName: "tasks-list"
                    anchors.fill: parent
                    visible: !screen.model.empty && screen.model.errorText.length === 0
                    clip: true
                    model: screen.model
                    // Each list is a Tab stop of its own; Up and Down move between them.
                    keyNavigationEnabled: true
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
                        color: NotesLook.foreground
                    }
                    delegate: TaskListTile {
                        required property var model
                        width: ListView.view.width
                        list: model
                        onOpen: screen.model.open(model.ulid)
                    }
                    footer: Item { width: 1; height: 96 }
                }

                RoundButton {
                    objectName: "new-list-fab"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 16
                    width: 56
                    height: 56
                    Accessible.name: "New list"
                    contentItem: Text {
                        text: "+"
                        font.pixelSize: 24
                        color: NotesLook.primaryInk
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 28
                        color: NotesLook.primary
                    }
                    ToolTip.text: "New list"
                    ToolTip.visible: hovered
                    onClicked: screen.model.newList()
                }
            }
        }

        Rectangle {
            visible: screen.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: NotesLook.hairline
        }

        // The selected list: a fresh screen for every selection, cross-faded in.
        Item {
            id: detail
            visible: screen.wide
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                anchors.centerIn: parent
                width: parent.width
                visible: screen.model.selection.length === 0
                prefix: "list-pane-empty"
                icon: "checklist"
                title: "No list selected"
                message: "Pick a list on the left, or make a new one."
            }
            Repeater {
                model: screen.wide && screen.model.selection.length > 0 ? [screen.model.selection] : []
                delegate: TaskListScreen {
                    required property string modelData
                    objectName: "list-pane-" + modelData
                    width: detail.width
                    height: detail.height
                    pane: screen.pane
                    ulid: modelData
                    inPane: true
                    opacity: 0
                    Component.onCompleted: fadeIn.start()
                    NumberAnimation on opacity {
                        id: fadeIn
                        running: false
                        to: 1
                        duration: 180
                    }
                }
            }
        }
    }
}
