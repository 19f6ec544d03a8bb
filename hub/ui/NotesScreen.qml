import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub

// The workspace's own notes page: search, the Notes and Archived views and the list on the
// left, the selected note's editor on the right. While notes needs the password again it
// is only the reconnect card.
FocusScope {
    id: page
    objectName: "notesScreen"

    readonly property NotesPageModel model: notesModel

    NotesPageModel {
        id: notesModel
        objectName: "notes.model"
        hub: Hub
    }

    Connections {
        target: notesModel
        function onNotice(text) {
            PageKit.toast(page, text);
        }
    }

    ReconnectCard {
        objectName: "notes.reconnect"
        anchors.centerIn: parent
        width: Math.min(380, parent.width)
        visible: notesModel.needsSignIn
        app: "notes"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !notesModel.needsSignIn
        enabled: visible

        PageHeader {
            Layout.fillWidth: true
            title: "Notes"
            action: FilledIconButton {
                objectName: "notes.new"
                text: "New note"
                iconName: "add"
                enabled: notesModel.canWrite
                onClicked: notesModel.newNote()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.bottomMargin: 24
            spacing: 20

            ColumnLayout {
                Layout.preferredWidth: 320
                Layout.maximumWidth: 320
                Layout.fillHeight: true
                spacing: 12

                InputField {
                    id: search
                    objectName: "notes.search"
                    Layout.fillWidth: true
                    placeholderText: "Search notes"
                    leftPadding: 44
                    focus: true
                    activeFocusOnTab: true
                    onTextEdited: notesModel.query = text

                    HubIcon {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 20
                        color: HubTheme.mutedForeground
                    }
                }

                SegmentedChoice {
                    objectName: "notes.view"
                    options: [
                        { key: "notes", label: "Notes", value: false },
                        { key: "archived", label: "Archived", value: true }
                    ]
                    current: notesModel.archived
                    onChosen: value => notesModel.archived = value
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ListView {
                        id: list
                        objectName: "notes.list"
                        anchors.fill: parent
                        visible: notesModel.listState === "rows"
                        clip: true
                        spacing: 8
                        model: notesModel.notes
                        activeFocusOnTab: true
                        keyNavigationEnabled: true
                        currentIndex: -1
                        boundsBehavior: Flickable.StopAtBounds

                        Keys.onReturnPressed: notesModel.select(notesModel.notes.ulidAt(currentIndex))
                        Keys.onEnterPressed: notesModel.select(notesModel.notes.ulidAt(currentIndex))
                        onActiveFocusChanged: {
                            if (activeFocus && currentIndex < 0 && count > 0)
                                currentIndex = Math.max(0, notesModel.notes.indexOf(notesModel.selected));
                        }

                        delegate: NoteTile {
                            width: ListView.view.width
                            selected: ulid === notesModel.selected
                            onOpen: notesModel.select(ulid)
                        }
                    }

                    Text {
                        objectName: "notes.listMessage"
                        anchors.centerIn: parent
                        width: parent.width
                        visible: notesModel.listState === "empty"
                        text: notesModel.listMessage
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font: HubTheme.bodyMedium
                        color: HubTheme.mutedForeground
                    }

                    Column {
                        anchors.centerIn: parent
                        width: parent.width
                        spacing: 8
                        visible: notesModel.listState === "error"

                        Text {
                            objectName: "notes.listError"
                            width: parent.width
                            text: notesModel.listState === "error" ? notesModel.listMessage : ""
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            font: HubTheme.bodyMedium
                            color: HubTheme.mutedForeground
                        }
                        TextButton {
                            objectName: "notes.retry"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Try again"
                            onClicked: notesModel.retry()
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Repeater {
                    model: notesModel.editor ? [notesModel.editor] : []

                    delegate: NoteEditor {
                        required property NoteEditorModel modelData
                        anchors.fill: parent
                        editor: modelData
                    }
                }

                GlassCard {
                    anchors.fill: parent
                    visible: notesModel.editor === null
                    padding: 20

                    EmptyState {
                        objectName: "notes.placeholder"
                        icon: "sticky-note"
                        title: "Pick a note"
                        message: "Or choose New note to start one. Notes sync with Zavrik Notes on your phone and the web."
                    }
                }
            }
        }
    }
}
