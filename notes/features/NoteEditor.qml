import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// One note: the text whose first line is the title, the checklists, the attachments and
// the toolbar; as a page (Back stores and leaves) or in the wide layout's pane.
FocusScope {
    id: root
    required property var pane
    // "" for a new note.
    required property string ulid
    property bool inPane: false
    property bool wide: false
    readonly property var editor: pane.newEditor(root, ulid, inPane)
    // A text field of the note has the keyboard (the Done button shows meanwhile).
    readonly property bool anyFocus: mainField.activeFocus
        || (Window.activeFocusItem !== null && Window.activeFocusItem.objectName.startsWith("check-item-"))

    // A new note starts with the caret in its text.
    Component.onCompleted: if (ulid.length === 0) mainField.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: NotesLook.background
        Rectangle {
            anchors.fill: parent
            color: NotesLook.tint(root.editor.color)
            opacity: 0.08
        }
    }

    // Takes the keyboard from the text fields (Done, Escape).
    Item {
        id: sink
        objectName: "note-focus-sink"
        activeFocusOnTab: false
    }

    // Done and Escape leave the text for the bar's nearest control, marked, so Tab goes on
    // from there.
    function leaveText() {
        const near = [moreButton, shareButton, backButton].find(control => control.visible);
        if (near)
            near.forceActiveFocus(Qt.TabFocusReason);
        else
            sink.forceActiveFocus();
    }

    Keys.onEscapePressed: {
        if (root.anyFocus)
            root.leaveText();
        else if (!root.inPane)
            root.editor.leave();
    }

    // App bar.
    RowLayout {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        spacing: 0
        IconButton {
            id: backButton
            objectName: "note-back"
            visible: !root.inPane
            iconName: "chevron-left"
            tip: "Back"
            onClicked: root.editor.leave()
        }
        Item { Layout.fillWidth: true }
        IconButton {
            id: shareButton
            objectName: "note-share"
            visible: root.editor.canShare
            iconName: "person-add"
            tip: "Share"
            onClicked: root.pane.openShare(root.editor)
        }
        IconButton {
            id: moreButton
            objectName: "note-more"
            visible: root.editor.canEdit && root.editor.loaded
            iconName: "more"
            tip: "More"
            onClicked: more.open()
        }
        Button {
            objectName: "note-done"
            // Kept while it has the keys itself: Shift+Tab from the text reaches it.
            visible: root.anyFocus || activeFocus
            text: "Done"
            font.bold: true
            flat: true
            onClicked: root.leaveText()
        }
        Item { Layout.preferredWidth: 4 }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: !root.editor.loaded
        visible: running
    }
    EmptyState {
        objectName: "note-not-found"
        anchors.centerIn: parent
        width: parent.width
        visible: root.editor.notFound
        prefix: "note-missing"
        icon: "sticky-note"
        title: root.editor.notFoundTitle
        message: root.editor.notFoundMessage
    }

    Flickable {
        id: scroller
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: toolbar.visible ? toolbar.top : parent.bottom
        visible: root.editor.loaded && !root.editor.notFound
        contentHeight: column.implicitHeight + 24
        clip: true

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            Row {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                Layout.topMargin: 4
                spacing: 4
                KitIcon {
                    objectName: "note-caption-pin"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.editor.pinned
                    name: "pin-filled"
                    size: 13
                    color: NotesLook.muted
                }
                Text {
                    objectName: "note-caption"
                    width: Math.min(implicitWidth, column.width - 17)
                    text: root.editor.caption
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: NotesLook.muted
                    font.pixelSize: 13
                }
            }
            ParticipantsStrip {
                Layout.alignment: Qt.AlignHCenter
                names: root.editor.captionFaces
                size: 22
            }

            TextArea {
                id: mainField
                objectName: "note-title"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                readOnly: !root.editor.canEdit
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: root.editor.canEdit ? "Title" : ""
                placeholderTextColor: Qt.rgba(NotesLook.muted.r, NotesLook.muted.g, NotesLook.muted.b, 0.6)
                font.pixelSize: 17
                color: NotesLook.foreground
                selectByMouse: true
                background: null
                // The view-model compares the text itself: a comparison here would hash the
                // whole text on every key.
                onTextChanged: root.editor.setText(text)
                // A paste that would make the note too long never reaches the text.
                Keys.onPressed: event => {
                    if (event.matches(StandardKey.Paste) && !root.editor.pasteFits(selectedText))
                        event.accepted = true;
                }
                // Tab leaves the text, as a Tab would from any other control: the next
                // control shows the focus mark.
                Keys.onTabPressed: event => {
                    event.accepted = true;
                    nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason);
                }
                TitleStyler {
                    document: mainField.textDocument
                    titlePixelSize: 28
                }
                ViewportCulling {
                    target: mainField
                }
            }

            // The checklists, item by item.
            Repeater {
                id: checklists
                model: root.editor.items
                delegate: ColumnLayout {
                    id: itemRow
                    required property int list
                    required property int item
                    required property string text
                    required property bool done
                    required property bool first
                    required property bool last
                    Layout.fillWidth: true
                    Layout.topMargin: first ? 12 : 0
                    spacing: 0
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 10
                        RoundCheck {
                            value: itemRow.done
                            interactive: root.editor.canEdit
                            size: 22
                            onToggled: v => root.editor.setItemDone(itemRow.list, itemRow.item, v)
                        }
                        TextField {
                            id: itemField
                            objectName: "check-item-" + itemRow.item
                            Layout.fillWidth: true
                            text: itemRow.text
                            readOnly: !root.editor.canEdit
                            placeholderText: "List item"
                            font.pixelSize: 17
                            font.strikeout: itemRow.done
                            color: itemRow.done ? NotesLook.muted : NotesLook.foreground
                            background: null
                            onTextEdited: root.editor.setItemText(itemRow.list, itemRow.item, text)
                            Keys.onPressed: event => {
                                if (event.matches(StandardKey.Paste) && !root.editor.pasteFits(selectedText, true))
                                    event.accepted = true;
                            }
                            Keys.onReturnPressed: if (root.editor.canEdit) root.editor.addItem(itemRow.list, itemRow.item, true)
                            Keys.onEnterPressed: if (root.editor.canEdit) root.editor.addItem(itemRow.list, itemRow.item, true)
                            Connections {
                                target: root.editor
                                function onFocusItem(list, item) {
                                    if (list === itemRow.list && item === itemRow.item)
                                        itemField.forceActiveFocus();
                                }
                                // A refused edit: the field shows the item's text again and
                                // goes on following it.
                                function onItemTextKept(list, item) {
                                    if (list === itemRow.list && item === itemRow.item)
                                        itemField.text = Qt.binding(() => itemRow.text);
                                }
                            }
                        }
                        IconButton {
                            objectName: "remove-item-" + itemRow.item
                            visible: root.editor.canEdit
                            iconName: "close"
                            tip: "Remove"
                            tone: NotesLook.danger
                            onClicked: root.editor.removeItem(itemRow.list, itemRow.item)
                        }
                    }
                    Button {
                        objectName: "add-item"
                        visible: itemRow.last && root.editor.canEdit
                        Layout.leftMargin: 16
                        text: "+  Add item"
                        flat: true
                        onClicked: root.editor.addItem(itemRow.list, itemRow.item, false)
                    }
                }
            }

            Loader {
                Layout.fillWidth: true
                active: root.editor.ulid.length > 0
                sourceComponent: NoteAttachments {
                    pane: root.pane
                    noteUlid: root.editor.ulid
                    editable: root.editor.canEdit
                }
            }

            // Tapping below the text puts the caret at its end.
            Item {
                visible: root.editor.canEdit
                Layout.fillWidth: true
                Layout.preferredHeight: 240
                TapHandler {
                    onTapped: {
                        mainField.forceActiveFocus();
                        mainField.cursorPosition = mainField.length;
                    }
                }
            }
        }
    }

    Connections {
        target: root.editor
        function onFocusMain() {
            mainField.forceActiveFocus();
            mainField.cursorPosition = mainField.length;
        }
        // Loaded, or a change refused: the field shows the note's text, the caret near
        // where it was.
        function onTextChanged() {
            const caret = mainField.cursorPosition;
            mainField.text = root.editor.text;
            mainField.cursorPosition = Math.min(caret, mainField.length);
        }
    }

    Glass {
        id: toolbar
        visible: root.editor.canEdit && root.editor.loaded
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 50
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            IconButton {
                objectName: "add-checklist"
                iconName: "checklist"
                tip: "Add checklist"
                onClicked: root.editor.addChecklist()
            }
            IconButton {
                objectName: "add-attachment"
                iconName: "paperclip"
                tip: "Attach a photo or PDF"
                onClicked: root.editor.attach()
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "note-color"
                implicitWidth: 36
                implicitHeight: 36
                focusPolicy: Qt.StrongFocus
                Accessible.name: "Colour"
                ToolTip.text: "Colour"
                ToolTip.visible: hovered
                onClicked: more.open()
                background: Rectangle {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    radius: 11
                    color: root.editor.color === "default" ? "transparent" : NotesLook.tint(root.editor.color)
                    border.width: root.editor.color === "default" ? 2 : 0
                    border.color: NotesLook.muted
                }
                FocusMark {
                    radius: 18
                }
            }
        }
    }

    // The More sheet: pin, archive, colour and trash.
    AdaptiveSheet {
        id: more
        objectName: "note-more-sheet"
        wide: root.wide
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 4
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "pin-button"
                Layout.fillWidth: true
                text: root.editor.pinLabel
                focus: true
                onClicked: {
                    more.finish();
                    root.editor.moreChosen("pin");
                }
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "archive-button"
                Layout.fillWidth: true
                text: root.editor.archiveLabel
                onClicked: {
                    more.finish();
                    root.editor.moreChosen("archive");
                }
            }
            Text {
                text: "Colour"
                font.pixelSize: 19
                font.bold: true
                color: NotesLook.foreground
                topPadding: 8
            }
            ColorPicker {
                value: root.editor.color
                onPicked: key => root.editor.setColor(key)
            }
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "note-trash"
                visible: root.editor.canTrash
                Layout.fillWidth: true
                contentItem: Row {
                    spacing: 10
                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "delete"
                        size: 16
                        color: NotesLook.danger
                    }
                    Text {
                        text: "Move to trash"
                        color: NotesLook.danger
                        font.pixelSize: 16
                    }
                }
                onClicked: {
                    more.finish();
                    root.editor.moreChosen("delete");
                }
            }
        }
    }
}
