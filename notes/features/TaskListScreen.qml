import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// One task list, as a page or in the wide Tasks pane: share header, open tasks with the
// quick-add line, completed tasks behind "Hide"/"Show", the share button and the more
// menu. Enter in the quick-add line adds a task and keeps the line for the next one.
FocusScope {
    id: screen
    required property var pane
    required property string ulid
    property bool inPane: false
    readonly property var model: pane.newTaskListScreen(screen, ulid, inPane)
    // The quick-add line has the focus ("Done" shows).
    property bool quickAddFocused: false

    Keys.onEscapePressed: if (screen.model.canGoBack) screen.model.back()

    // Takes the focus when the quick-add line lets go of it.
    Item {
        id: focusSink
        focus: true
    }

    RowLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        spacing: 0
        IconButton {
            objectName: "page-back"
            visible: screen.model.canGoBack
            iconName: "chevron-left"
            tip: "Back"
            onClicked: screen.model.back()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "quick-add-done"
            visible: screen.model.found && screen.quickAddFocused
            text: "Done"
            font.bold: true
            flat: true
            onClicked: focusSink.forceActiveFocus()
        }
        IconButton {
            objectName: "list-share"
            visible: screen.model.found && screen.model.isOwner
            iconName: "person-add"
            tip: "Share"
            onClicked: screen.model.share()
        }
        IconButton {
            objectName: "list-more"
            visible: screen.model.found
            iconName: "more"
            tip: "More"
            onClicked: more.open()
        }
        Item { Layout.preferredWidth: 4 }
    }

    EmptyState {
        anchors.centerIn: parent
        width: parent.width
        visible: !screen.model.found
        prefix: "list-missing"
        icon: "inbox"
        title: "List not found"
        message: "It may have been trashed on another device."
    }

    // Only the open tasks on screen get rows; the title and share header lead the list,
    // the quick-add line and the completed tasks follow it.
    ListView {
        id: list
        objectName: "list-tasks"
        visible: screen.model.found
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: screen.model.openTasks
        keyNavigationEnabled: false
        // No current row: a current row would take the focus from the quick-add line
        // whenever the first task arrives.
        currentIndex: -1

        header: ColumnLayout {
            width: list.width
            spacing: 8
            Text {
                objectName: "list-heading"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: screen.model.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 34
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.8
                color: screen.model.tint
            }
            RowLayout {
                objectName: "list-header"
                visible: screen.model.headerShown
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 8
                ParticipantsStrip {
                    names: screen.model.headerFaces
                    size: 22
                }
                Text {
                    objectName: "list-header-text"
                    Layout.fillWidth: true
                    text: screen.model.headerText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: NotesLook.muted
                }
                Pill {
                    objectName: "list-each-person"
                    visible: screen.model.perUser
                    iconName: "people"
                    label: "each person"
                }
            }
            Item { Layout.preferredHeight: 10 }
        }

        delegate: Rectangle {
            required property var model
            width: ListView.view.width - 32
            x: 16
            height: tile.implicitHeight
            color: NotesLook.surface
            TaskTile {
                id: tile
                anchors.fill: parent
                task: parent.model
                onToggled: done => screen.model.toggle(parent.model.ulid, done)
                onOpen: screen.model.openTask(parent.model.ulid)
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 52
                width: parent.width - 52
                height: 1
                color: NotesLook.hairline
            }
        }

        footer: ColumnLayout {
            width: list.width
            spacing: 8

            Rectangle {
                objectName: "quick-add-row"
                visible: screen.model.canEdit
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                implicitHeight: 52
                color: NotesLook.surface
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 6
                    spacing: 8
                    KitIcon {
                        name: "add-circle"
                        color: screen.model.tint
                        size: 24
                    }
                    TextField {
                        id: quickField
                        objectName: "quick-add"
                        Layout.fillWidth: true
                        placeholderText: "New task"
                        placeholderTextColor: screen.model.tint
                        font.pixelSize: 16
                        color: NotesLook.foreground
                        background: Item {}
                        onActiveFocusChanged: screen.quickAddFocused = activeFocus
                        Keys.onReturnPressed: add()
                        Keys.onEnterPressed: add()
                        // Escape only leaves the line; a second one leaves the page.
                        Keys.onEscapePressed: focusSink.forceActiveFocus()
                        function add() {
                            if (screen.model.quickAdd(text)) {
                                clear();
                                forceActiveFocus();
                            } else {
                                focusSink.forceActiveFocus();
                            }
                        }
                        Connections {
                            target: screen.model
                            function onClearQuickAdd() { quickField.clear(); }
                        }
                    }
                    IconButton {
                        objectName: "task-details"
                        iconName: "info"
                        tip: "Add with details"
                        tone: quickField.activeFocus ? screen.model.tint : NotesLook.muted
                        onClicked: screen.model.addWithDetails(quickField.text)
                    }
                }
            }

            Text {
                objectName: "list-empty-hint"
                visible: screen.model.emptyHint.length > 0
                Layout.fillWidth: true
                Layout.topMargin: 24
                text: screen.model.emptyHint
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: NotesLook.muted
            }

            GroupedSection {
                objectName: "completed"
                visible: screen.model.completedTitle.length > 0
                hasRows: screen.model.showCompleted
                Layout.fillWidth: true
                Layout.topMargin: 12
                title: screen.model.completedTitle
                titleColor: NotesLook.muted
                dividerIndent: 52
                trailing: Button {
                    objectName: "completed-toggle"
                    text: screen.model.completedAction
                    flat: true
                    onClicked: screen.model.toggleCompleted()
                    Keys.onReturnPressed: clicked()
                }
                Repeater {
                    model: screen.model.doneTasks
                    delegate: TaskTile {
                        required property var model
                        Layout.fillWidth: true
                        task: model
                        onToggled: done => screen.model.toggle(model.ulid, done)
                        onOpen: screen.model.openTask(model.ulid)
                    }
                }
            }
            Item { Layout.preferredHeight: 48 }
        }
    }

    // The more menu: a sheet that answers an action key.
    AdaptiveSheet {
        id: more
        objectName: "list-more-sheet"
        wide: screen.pane.wide
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 0
            Repeater {
                model: screen.model.moreItems
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "more-" + modelData.key
                    Layout.fillWidth: true
                    Layout.topMargin: modelData.group > 0 ? 16 : 0
                    focus: modelData.key === "toggle-done"
                    Keys.onReturnPressed: clicked()
                    onClicked: {
                        more.finish();
                        screen.model.runMore(modelData.key);
                    }
                    contentItem: ColumnLayout {
                        spacing: 2
                        Text {
                            text: modelData.label
                            font.pixelSize: 16
                            color: modelData.danger ? NotesLook.danger : NotesLook.foreground
                        }
                        Text {
                            visible: modelData.subtitle.length > 0
                            text: modelData.subtitle
                            font.pixelSize: 13
                            color: NotesLook.muted
                        }
                    }
                }
            }
        }
    }
}
