import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The frame around the five tabs: a rail with labels on wide panes, a bottom bar on a
// glass strip on narrow ones; full pages (a note, the trash, …) cover it.
FocusScope {
    id: shell
    required property var pane
    property bool wide: false
    readonly property var router: pane.router
    readonly property var tabs: [
        { label: "Notes", icon: "sticky-note" },
        { label: "Tasks", icon: "checklist" },
        { label: "Reminders", icon: "alarm" },
        { label: "Shared", icon: "people" },
        { label: "Activity", icon: "bell" }
    ]

    component TabItem: AbstractButton {
        id: tab
        required property int index
        required property var modelData
        readonly property bool current: shell.router.currentBranch === index
        objectName: "tab-" + modelData.label.toLowerCase()
        focusPolicy: Qt.StrongFocus
        Accessible.name: modelData.label
        onClicked: shell.router.goBranch(index)
        implicitWidth: 72
        implicitHeight: 56
        contentItem: Column {
            spacing: 2
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 28
                height: 24
                KitIcon {
                    objectName: "tab-icon-" + tab.modelData.label.toLowerCase()
                    anchors.centerIn: parent
                    name: tab.modelData.icon
                    color: tab.current ? NotesLook.primary : NotesLook.muted
                }
                Rectangle {
                    objectName: "activity-badge"
                    visible: tab.index === 4 && shell.pane.activityBadge > 0
                    anchors.right: parent.right
                    anchors.top: parent.top
                    width: Math.max(16, count.implicitWidth + 6)
                    height: 16
                    radius: 8
                    color: NotesLook.danger
                    Text {
                        id: count
                        anchors.centerIn: parent
                        text: shell.pane.activityBadge
                        font.pixelSize: 10
                        color: "white"
                    }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.modelData.label
                font.pixelSize: 12
                font.bold: tab.current
                color: tab.current ? NotesLook.primary : NotesLook.muted
            }
        }
        FocusMark {
            outset: 0
            radius: 12
        }
    }

    // F5 from the rail or the bottom bar refreshes the tab shown; inside a page its frame
    // takes it first.
    Keys.onPressed: event => {
        const frame = branch.item ? branch.item.pageFrame : null;
        if (event.key === Qt.Key_F5 && frame && frame.refreshable && shell.router.page.length === 0) {
            frame.refresh();
            event.accepted = true;
        }
    }

    // A full page covers the tabs: what lies under it takes no keys (Tab stays on the page).
    readonly property bool pageOpen: shell.router.page.length > 0

    RowLayout {
        anchors.fill: parent
        spacing: 0
        enabled: !shell.pageOpen

        Column {
            objectName: "home-rail"
            visible: shell.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 80
            topPadding: 12
            spacing: 4
            Repeater {
                model: shell.tabs
                delegate: TabItem { width: 80 }
            }
        }
        Rectangle {
            visible: shell.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: NotesLook.hairline
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                id: branch
                anchors.fill: parent
                focus: true
                sourceComponent: shell.router.currentBranch === 0 ? notesTab
                               : shell.router.currentBranch === 1 ? tasksTab
                               : shell.router.currentBranch === 2 ? remindersTab
                               : shell.router.currentBranch === 3 ? sharedTab
                               : shell.router.currentBranch === 4 ? activityTab : otherTab
            }
        }
    }

    Component {
        id: notesTab
        NotesScreen {
            pane: shell.pane
            wide: shell.wide
            bottomInset: shell.wide ? 0 : bar.height
            focus: true
        }
    }
    Component {
        id: tasksTab
        TasksScreen {
            pane: shell.pane
            wide: shell.wide
            bottomInset: shell.wide ? 0 : bar.height
            focus: true
        }
    }
    Component {
        id: remindersTab
        RemindersScreen {
            pane: shell.pane
            bottomInset: shell.wide ? 0 : bar.height
            focus: true
        }
    }
    Component {
        id: sharedTab
        SharedScreen {
            pane: shell.pane
            bottomInset: shell.wide ? 0 : bar.height
            focus: true
        }
    }
    Component {
        id: activityTab
        ActivityScreen {
            pane: shell.pane
            bottomInset: shell.wide ? 0 : bar.height
            focus: true
        }
    }
    Component {
        id: otherTab
        PlaceholderPage {
            title: shell.tabs[shell.router.currentBranch].label
        }
    }

    Glass {
        id: bar
        objectName: "home-bar"
        visible: !shell.wide
        enabled: !shell.pageOpen
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64
        borderTop: true
        RowLayout {
            anchors.fill: parent
            spacing: 0
            Repeater {
                model: shell.tabs
                delegate: TabItem { Layout.fillWidth: true }
            }
        }
    }

    // A full page above the tabs; every page opened gets a fresh one. A new note that gets
    // its name keeps its page: the key stays, and the location is read once, when made.
    Repeater {
        model: shell.router.page.length > 0 ? [shell.router.pageKey] : []
        delegate: FocusScope {
            id: pageItem
            required property int modelData
            readonly property string location: shell.router.locationOf(modelData)
            readonly property bool isNote: location === "/note" || location.startsWith("/note/")
            readonly property string noteUlid: location.startsWith("/note/") ? location.substring(6) : ""
            readonly property bool isList: location.startsWith("/list/")
            readonly property bool isSettings: location === "/settings"
            readonly property bool isHelp: location === "/help" || location.startsWith("/help/")
            readonly property bool isTrash: location === "/trash"
            readonly property bool isFriends: location === "/friends"
            parent: shell
            anchors.fill: parent
            z: 10
            Component.onCompleted: forceActiveFocus()
            focus: true

            Rectangle {
                anchors.fill: parent
                color: NotesLook.background
            }

            Loader {
                anchors.fill: parent
                active: pageItem.isNote
                focus: active
                sourceComponent: NoteEditor {
                    pane: shell.pane
                    ulid: pageItem.noteUlid
                    inPane: false
                    wide: shell.wide
                    focus: true
                }
            }
            Loader {
                anchors.fill: parent
                active: pageItem.isList
                focus: active
                sourceComponent: TaskListScreen {
                    focus: true
                    pane: shell.pane
                    ulid: pageItem.location.substring(6)
                    inPane: false
                }
            }
            Loader {
                anchors.fill: parent
                active: pageItem.isSettings
                focus: active
                sourceComponent: SettingsScreen {
                    focus: true
                    pane: shell.pane
                }
            }
            Loader {
                anchors.fill: parent
                active: pageItem.isTrash
                focus: active
                sourceComponent: TrashScreen {
                    focus: true
                    pane: shell.pane
                    onBack: shell.router.pop()
                }
            }
            Loader {
                anchors.fill: parent
                active: pageItem.isHelp
                focus: active
                sourceComponent: HelpScreen {
                    focus: true
                    pane: shell.pane
                    location: pageItem.location
                }
            }
            Loader {
                anchors.fill: parent
                active: pageItem.isFriends
                focus: active
                sourceComponent: FriendsScreen {
                    focus: true
                    pane: shell.pane
                    onBack: shell.router.pop()
                }
            }
            Loader {
                anchors.fill: parent
                active: !pageItem.isNote && !pageItem.isList && !pageItem.isSettings && !pageItem.isHelp
                        && !pageItem.isTrash && !pageItem.isFriends
                focus: active
                sourceComponent: PlaceholderPage {
                    focus: true
                    canGoBack: true
                    title: ""
                    onBack: shell.router.pop()
                }
            }
        }
    }

    // Alone, the features not yet seen are offered once the shell has been drawn.
    Component.onCompleted: shell.pane.maybeShowWhatsNew(shell)

    Binding {
        target: shell.pane
        property: "wide"
        value: shell.wide
    }

    // The task form and the list sheet above everything, one of each at a time.
    Repeater {
        model: shell.pane.taskForm ? [shell.pane.taskForm] : []
        delegate: TaskFormSheet {
            required property var modelData
            parent: shell
            z: 150
            form: modelData
            wide: shell.wide
        }
    }
    Repeater {
        model: shell.pane.whatsNew ? [shell.pane.whatsNew] : []
        delegate: WhatsNewSheet {
            required property var modelData
            parent: shell
            z: 150
            form: modelData
            wide: shell.wide
        }
    }
    Repeater {
        model: shell.pane.listSheet ? [shell.pane.listSheet] : []
        delegate: TaskListSheet {
            required property var modelData
            parent: shell
            z: 150
            form: modelData
            wide: shell.wide
        }
    }
}
