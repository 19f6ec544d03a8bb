import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The Notes tab: the list (with search, sections, swipes and the More rows) and, on wide
// panes, the editor of the selected note beside it.
FocusScope {
    id: screen
    required property var pane
    property bool wide: false
    property real bottomInset: 0
    readonly property var model: pane.newNotesScreen(screen)
    // The More section's "Archive" row, where the keys go back from the archive.
    property Item archiveRow: null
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
            objectName: "notes-list-side"
            Layout.fillHeight: true
            Layout.preferredWidth: screen.wide ? screen.pane.masterWidth(screen.width) : screen.width
            Layout.fillWidth: !screen.wide
            focus: true
            key: "notes"
            title: screen.model.title
            flickable: list
            refreshable: true
            refreshing: screen.pane.syncIcon === "progress"
            onRefresh: screen.model.refresh()
            leading: IconButton {
                id: showNotes
                objectName: "show-notes"
                visible: screen.model.archived
                iconName: "chevron-left"
                tip: "Show notes"
                onClicked: {
                    const keys = activeFocus;
                    search.clear();
                    screen.model.showNotes();
                    // The button goes with the archive: the keys go back to the row that opened it.
                    if (keys)
                        Qt.callLater(() => {
                            if (screen.archiveRow)
                                screen.archiveRow.forceActiveFocus(Qt.TabFocusReason);
                        });
                }
            }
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
            header: SearchField {
                id: search
                x: 16
                width: parent.width - 32
                placeholderText: screen.model.searchHint
                focus: true
                onEdited: text => screen.model.setQuery(text)
                Keys.onDownPressed: list.forceActiveFocus()
            }

            Item {
                anchors.fill: parent
                anchors.bottomMargin: screen.bottomInset

                BusyIndicator {
                    anchors.centerIn: parent
                    running: screen.model.loading
                    visible: running
                }
                Text {
                    objectName: "notes-error"
                    anchors.centerIn: parent
                    visible: screen.model.errorText.length > 0
                    text: screen.model.errorText
                    textFormat: Text.PlainText
                    color: NotesLook.error
                }

                ListView {
                    id: list
                    objectName: "notes-list"
                    anchors.fill: parent
                    clip: true
                    model: screen.model
                    reuseItems: true
                    // Tab goes through the rows, the header and the footer as they show, not as made.
                    ReadingOrder {
                        target: list.contentItem
                    }
                    // Each note is a Tab stop; Up and Down move between them, passing over the
                    // headings; the focused one takes Enter, Space and its menu key.
                    onCountChanged: {
                        if (screen.model.ulidAt(currentIndex).length === 0) {
                            currentIndex = -1;
                            step(1);
                        }
                    }
                    keyNavigationEnabled: true
                    function step(by) {
                        for (let at = currentIndex + by; at >= 0 && at < count; at += by) {
                            if (screen.model.ulidAt(at).length > 0) {
                                currentIndex = at;
                                return;
                            }
                        }
                    }
                    Keys.onUpPressed: step(-1)
                    Keys.onDownPressed: step(1)
                    // What took the focus inside the list (a row of More) is not remembered once
                    // the focus leaves: Tab back into the list lands on the current note.
                    onActiveFocusChanged: {
                        if (!activeFocus) {
                            if (currentItem)
                                currentItem.focus = true;
                        } else if (screen.model.ulidAt(currentIndex).length === 0) {
                            currentIndex = -1;
                            step(1);
                        }
                    }
                    header: EmptyState {
                        objectName: "notes-empty"
                        width: list.width
                        height: screen.model.empty ? Math.max(implicitHeight, 260) : 0
                        visible: screen.model.empty
                        icon: screen.model.emptyIcon
                        title: screen.model.emptyTitle
                        message: screen.model.emptyMessage
                    }
                    delegate: Loader {
                        id: row
                        required property int index
                        required property string section
                        required property string ulid
                        required property var model
                        width: ListView.view.width
                        sourceComponent: section.length > 0 ? header : tile
                        Component {
                            id: header
                            Text {
                                text: row.section
                                leftPadding: 16
                                topPadding: 14
                                bottomPadding: 6
                                font.pixelSize: 19
                                font.bold: true
                                color: NotesLook.foreground
                            }
                        }
                        Component {
                            id: tile
                            NoteTile {
                                focus: true
                                note: row.model
                                onOpen: {
                                    list.currentIndex = row.index;
                                    screen.model.open(row.ulid);
                                }
                                onPin: screen.model.togglePin(row.ulid)
                                onArchive: screen.model.archive(row.ulid)
                            }
                        }
                    }
                    footer: Item {
                        width: list.width
                        visible: screen.model.showMore
                        height: visible ? more.implicitHeight + 12 + 96 : 0
                        GroupedSection {
                            id: more
                            y: 12
                            width: parent.width
                            title: "More"
                            dividerIndent: 52
                            Repeater {
                                model: [
                                    { key: "open-archive", label: "Archive", icon: "archive" },
                                    { key: "open-trash", label: "Recently deleted", icon: "delete" }
                                ]
                                delegate: ItemDelegate {
                                    focusPolicy: Qt.StrongFocus
                                    required property var modelData
                                    objectName: modelData.key
                                    Layout.fillWidth: true
                                    Component.onCompleted: if (modelData.key === "open-archive") screen.archiveRow = this
                                    onClicked: {
                                        if (modelData.key === "open-archive") {
                                            const keys = activeFocus;
                                            search.clear();
                                            screen.model.showArchive();
                                            // The row goes with the notes view: the keys go to the way back.
                                            if (keys)
                                                Qt.callLater(() => showNotes.forceActiveFocus(Qt.TabFocusReason));
                                        } else {
                                            screen.model.openTrash();
                                        }
                                    }
                                    contentItem: RowLayout {
                                        spacing: 12
                                        IconTile { iconName: modelData.icon }
                                        Text {
                                            Layout.fillWidth: true
                                            text: modelData.label
                                            color: NotesLook.foreground
                                            font.pixelSize: 16
                                        }
                                        KitIcon {
                                            name: "chevron-right"
                                            color: NotesLook.muted
                                            size: 18
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                RoundButton {
                    objectName: "new-note-fab"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 16
                    width: 56
                    height: 56
                    Accessible.name: "New note"
                    contentItem: Item {
                        KitIcon {
                            anchors.centerIn: parent
                            name: "edit"
                            size: 22
                            color: NotesLook.primaryInk
                        }
                    }
                    background: Rectangle {
                        radius: 28
                        color: NotesLook.primary
                    }
                    ToolTip.text: "New note"
                    ToolTip.visible: hovered
                    onClicked: screen.model.newNote()
                }
            }
        }

        Rectangle {
            visible: screen.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: NotesLook.hairline
        }

        // The editor pane: a fresh editor for every selection, cross-faded in.
        Item {
            id: editorPane
            visible: screen.wide
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                anchors.centerIn: parent
                width: parent.width
                visible: screen.model.selection.length === 0
                prefix: "pane-empty"
                icon: "sticky-note"
                title: "No note selected"
                message: "Pick a note on the left, or start a new one."
            }
            Repeater {
                model: screen.wide && screen.model.selection.length > 0 ? [screen.model.selection] : []
                delegate: NoteEditor {
                    required property string modelData
                    objectName: "note-pane-" + modelData
                    width: editorPane.width
                    height: editorPane.height
                    pane: screen.pane
                    ulid: screen.model.editorUlid(modelData)
                    inPane: true
                    wide: true
                    opacity: 0
                    Component.onCompleted: fadeIn.start()
                    Connections {
                        target: editor
                        function onUlidChanged() { screen.model.newNoteStored(modelData, editor.ulid); }
                    }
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
