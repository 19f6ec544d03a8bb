import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// The workspace's own notes pane: the Notes and Tasks switch over the page of the chosen
// segment. Only the shown page exists; the other is made anew when it is chosen.
FocusScope {
    id: pane
    objectName: "notesApp"

    property bool tasks: false

    signal choose(bool tasks)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SegmentedChoice {
            objectName: "notes.tabs"
            Layout.alignment: Qt.AlignLeft
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 14
            options: [
                { key: "notes", label: "Notes", value: false, icon: "sticky-note" },
                { key: "tasks", label: "Tasks", value: true, icon: "check-circle" }
            ]
            current: pane.tasks
            onChosen: value => pane.choose(value)
        }

        Loader {
            objectName: "notesApp.page"
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true
            sourceComponent: pane.tasks ? tasksPage : notesPage
        }
    }

    Component {
        id: notesPage
        NotesScreen {}
    }

    Component {
        id: tasksPage
        TasksScreen {}
    }
}
