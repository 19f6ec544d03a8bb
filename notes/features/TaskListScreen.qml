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

    // A task ticked from the keyboard moves between the open and the completed tasks; its
    // row made anew there takes the focus back.
    property string keepFocusOn: ""
    // The quick-add line, once made (it sits in the list's footer).
    property Item quickLine: null
    readonly property bool canType: screen.model.found && screen.model.canEdit && quickLine !== null
    // A list just made in the list sheet: what the user types next goes into its "New task" line.
    property bool startTyping: false
    Component.onCompleted: startTyping = screen.model.takeStartTyping()
    onCanTypeChanged: _startTyping()
    onStartTypingChanged: _startTyping()
    function _startTyping() {
        if (!startTyping || !canType)
            return;
        startTyping = false;
        quickLine.forceActiveFocus();
    }
    // Where a task ticked from the keyboard stood among the open tasks when its row does not
    // show where it went (the completed tasks hidden): the row that took its place takes the
    // focus, else the "New task" line. -1 while its row shows where it went: the row takes
    // the focus as it comes, maybe after the old one went.
    property int keepFocusAt: -1
    function tick(tile, ulid, done, index) {
        for (let item = Window.activeFocusItem; item; item = item.parent) {
            if (item === tile) {
                keepFocusOn = ulid;
                keepFocusAt = done && !screen.model.showCompleted ? index : -1;
                break;
            }
        }
        screen.model.toggle(ulid, done);
    }
    function focusNear() {
        const keys = Window.activeFocusItem;
        if (keepFocusOn === "" || keepFocusAt < 0 || (keys !== null && keys !== list && keys !== focusSink))
            return;
        keepFocusOn = "";
        const row = list.count > 0 ? list.itemAtIndex(Math.min(keepFocusAt, list.count - 1)) : null;
        if (row)
            row.taskTile.forceActiveFocus(Qt.TabFocusReason);
        else if (quickLine && quickLine.visible)
            quickLine.forceActiveFocus(Qt.TabFocusReason);
    }
    // The ticked row went with the focus: the keys fell to the list.
    readonly property Item keysAt: Window.activeFocusItem
    onKeysAtChanged: {
        if (keepFocusOn !== "" && (keysAt === null || keysAt === list || keysAt === focusSink))
            Qt.callLater(focusNear);
    }

    // Takes the focus when the quick-add line lets go of it.
    Item {
        id: focusSink
        focus: true
    }

    // Until the list is here (or when it is gone): a plain bar and the empty state.
    RowLayout {
        visible: !screen.model.found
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

    LargeTitleScaffold {
        id: frame
        anchors.fill: parent
        visible: screen.model.found
        key: "list"
        titleKey: "list-heading"
        title: screen.model.title
        titleColor: screen.model.tint
        flickable: list
        leading: IconButton {
            objectName: "page-back"
            visible: screen.model.canGoBack
            iconName: "chevron-left"
            tip: "Back"
            onClicked: screen.model.back()
        }
        actions: [
            Button {
                objectName: "quick-add-done"
                visible: screen.model.found && screen.quickAddFocused
                text: "Done"
                font.bold: true
                flat: true
                onClicked: focusSink.forceActiveFocus()
            },
            IconButton {
                objectName: "list-share"
                visible: screen.model.found && screen.model.isOwner
                iconName: "person-add"
                tip: "Share"
                onClicked: screen.model.share()
            },
            IconButton {
                objectName: "list-more"
                visible: screen.model.found
                iconName: "more"
                tip: "More"
                onClicked: more.open()
            }
        ]
        header: RowLayout {
            objectName: "list-header"
            visible: screen.model.headerShown
            x: 16
            width: parent ? parent.width - 32 : 0
            height: visible ? implicitHeight : 0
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

        // Only the open tasks on screen get rows; the quick-add line and the completed
        // tasks follow them.
        ListView {
            id: list
            objectName: "list-tasks"
            anchors.fill: parent
            clip: true
            model: screen.model.openTasks
            keyNavigationEnabled: false
            // Tab goes through the rows, the header and the footer as they show, not as made.
            ReadingOrder {
                target: list.contentItem
            }
            // No current row: a current row would take the focus from the quick-add line
            // whenever the first task arrives.
            currentIndex: -1

            delegate: Rectangle {
                id: openRow
                required property var model
                required property int index
                readonly property Item taskTile: tile
                width: ListView.view.width - 32
                x: 16
                height: tile.implicitHeight
                color: NotesLook.surface
                TaskTile {
                    id: tile
                    anchors.fill: parent
                    task: openRow.model
                    takeFocus: screen.keepFocusOn === openRow.model.ulid
                    onFocusTaken: screen.keepFocusOn = ""
                    onToggled: done => screen.tick(tile, openRow.model.ulid, done, openRow.index)
                    onOpen: screen.model.openTask(openRow.model.ulid)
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
                            Component.onCompleted: screen.quickLine = quickField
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
                    }
                    Repeater {
                        model: screen.model.doneTasks
                        delegate: TaskTile {
                            id: doneTile
                            required property var model
                            Layout.fillWidth: true
                            task: model
                            takeFocus: screen.keepFocusOn === model.ulid
                            onFocusTaken: screen.keepFocusOn = ""
                            onToggled: done => screen.tick(doneTile, doneTile.model.ulid, done, -1)
                            onOpen: screen.model.openTask(doneTile.model.ulid)
                        }
                    }
                }
                Item { Layout.preferredHeight: 48 }
            }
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
                    focusPolicy: Qt.StrongFocus
                    required property var modelData
                    objectName: "more-" + modelData.key
                    Layout.fillWidth: true
                    Layout.topMargin: modelData.group > 0 ? 16 : 0
                    focus: modelData.key === "toggle-done"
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
