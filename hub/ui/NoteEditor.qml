import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// The editor of one note: header (read-only mark, sharer, colours, pin, archive, delete),
// title, body, checklists and the last-edited line. Shows nothing until the note is read;
// the fields are filled once then and push every edit to the editor model.
GlassCard {
    id: card
    objectName: "note.editor"

    required property NoteEditorModel editor
    property bool filled: false

    strong: true
    leftPadding: 28
    topPadding: 16
    rightPadding: 20
    bottomPadding: 20

    function fill() {
        if (filled || !editor.loaded)
            return;
        title.text = editor.title;
        body.text = editor.body;
        filled = true;
    }

    Connections {
        target: card.editor
        function onRowChanged() {
            card.fill();
        }
    }
    Component.onCompleted: fill()

    ColumnLayout {
        visible: card.editor.loaded
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            spacing: 0

            StatusDot {
                objectName: "note.readOnly"
                visible: !card.editor.canEdit
                color: HubTheme.warning
                label: "Shared with you, read-only"
            }
            StatusDot {
                objectName: "note.sharedBy"
                visible: card.editor.canEdit && !card.editor.isOwner
                color: HubTheme.primary
                label: card.editor.sharedBy
            }
            Item {
                Layout.fillWidth: true
            }
            Row {
                objectName: "note.colors"
                visible: card.editor.canEdit
                rightPadding: 8

                Repeater {
                    model: ["default", "amber", "emerald", "sky", "rose"]

                    delegate: T.AbstractButton {
                        id: swatch

                        required property string modelData
                        readonly property bool current: card.editor.color === modelData

                        objectName: "note.color." + modelData
                        implicitWidth: 24
                        implicitHeight: 24
                        padding: 3
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData
                        onClicked: card.editor.setColor(modelData)
                        Keys.onSpacePressed: card.editor.setColor(modelData)

                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }

                        contentItem: Rectangle {
                            implicitWidth: 18
                            implicitHeight: 18
                            radius: 9
                            color: swatch.modelData === "default" || HubTheme.tints[swatch.modelData] === undefined
                                   ? HubTheme.card : HubTheme.tints[swatch.modelData]
                            border.width: swatch.current ? 2 : 1
                            border.color: swatch.current ? HubTheme.ring : HubTheme.line
                        }

                        FocusMark {
                            radius: width / 2
                        }
                    }
                }
            }
            IconButton {
                objectName: "note.pin"
                visible: card.editor.canEdit && card.editor.isOwner
                iconName: card.editor.pinned ? "pin-filled" : "pin"
                iconSize: 20
                toolTip: card.editor.pinned ? "Unpin" : "Pin"
                onClicked: card.editor.togglePinned()
            }
            IconButton {
                objectName: "note.archive"
                visible: card.editor.canEdit && card.editor.isOwner
                iconName: card.editor.archived ? "unarchive" : "archive"
                iconSize: 20
                toolTip: card.editor.archived ? "Unarchive" : "Archive"
                onClicked: card.editor.toggleArchived()
            }
            IconButton {
                objectName: "note.delete"
                visible: card.editor.canEdit && card.editor.isOwner
                iconName: "delete"
                iconSize: 20
                toolTip: "Delete"
                onClicked: card.editor.deleteNote()
            }
        }

        T.TextField {
            id: title
            objectName: "note.title"
            Layout.fillWidth: true
            placeholderText: "Title"
            implicitWidth: 200
            implicitHeight: contentHeight + topPadding + bottomPadding
            placeholderTextColor: HubTheme.fieldHint
            font: HubTheme.titleLarge
            color: HubTheme.foreground
            selectionColor: HubTheme.primary
            selectedTextColor: HubTheme.primaryForeground
            readOnly: !card.editor.canEdit
            activeFocusOnTab: true
            padding: 0
            topPadding: 4
            bottomPadding: 4
            onTextEdited: card.editor.setTitle(text)

            Text {
                anchors.fill: parent
                anchors.topMargin: parent.topPadding
                visible: parent.length === 0 && !parent.preeditText
                text: parent.placeholderText
                textFormat: Text.PlainText
                font: parent.font
                color: parent.placeholderTextColor
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: blocks.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: blocks
                width: scroller.width
                spacing: 0

                T.TextArea {
                    id: body
                    objectName: "note.body"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 132
                    placeholderText: "Write something…"
                    placeholderTextColor: HubTheme.fieldHint
                    font: HubTheme.bodyMedium
                    color: HubTheme.foreground
                    selectionColor: HubTheme.primary
                    selectedTextColor: HubTheme.primaryForeground
                    wrapMode: TextEdit.Wrap
                    readOnly: !card.editor.canEdit
                    activeFocusOnTab: true
                    padding: 0
                    topPadding: 6
                    onTextChanged: {
                        if (card.filled && text !== card.editor.body)
                            card.editor.setBody(text);
                    }

                    Text {
                        y: parent.topPadding
                        visible: parent.length === 0 && !parent.preeditText
                        text: parent.placeholderText
                        textFormat: Text.PlainText
                        font: parent.font
                        color: parent.placeholderTextColor
                    }
                }

                Repeater {
                    model: card.editor.checklists

                    delegate: RowLayout {
                        id: entry

                        required property int index
                        required property string key
                        required property string itemText
                        required property bool done
                        required property bool first

                        Layout.fillWidth: true
                        Layout.topMargin: first ? 12 : 0
                        spacing: 4

                        CheckBox {
                            objectName: entry.key + ".box"
                            checked: entry.done
                            enabled: card.editor.canEdit
                            activeFocusOnTab: true
                            onToggled: card.editor.setItemDone(entry.index, checked)
                        }
                        T.TextField {
                            id: itemField
                            objectName: entry.key
                            Layout.fillWidth: true
                            text: entry.itemText
                            placeholderText: "List item"
                            implicitWidth: 120
                            implicitHeight: Math.max(contentHeight + topPadding + bottomPadding, 32)
                            placeholderTextColor: HubTheme.fieldHint
                            font.family: HubTheme.bodyMedium.family
                            font.pixelSize: HubTheme.bodyMedium.pixelSize
                            font.strikeout: entry.done
                            color: entry.done ? HubTheme.mutedForeground : HubTheme.foreground
                            selectionColor: HubTheme.primary
                            selectedTextColor: HubTheme.primaryForeground
                            readOnly: !card.editor.canEdit
                            activeFocusOnTab: true
                            padding: 4
                            onTextEdited: card.editor.setItemText(entry.index, text)
                            onAccepted: {
                                if (card.editor.canEdit)
                                    card.editor.insertItemAfter(entry.index);
                            }

                            Text {
                                x: parent.leftPadding
                                y: parent.topPadding
                                visible: parent.length === 0 && !parent.preeditText
                                text: parent.placeholderText
                                textFormat: Text.PlainText
                                font: parent.font
                                color: parent.placeholderTextColor
                            }
                        }
                        IconButton {
                            objectName: entry.key + ".remove"
                            visible: card.editor.canEdit
                            iconName: "close"
                            iconSize: 16
                            toolTip: "Remove"
                            onClicked: card.editor.removeItem(entry.index)
                        }
                    }
                }

                TextButton {
                    objectName: "note.addChecklist"
                    Layout.topMargin: 8
                    Layout.alignment: Qt.AlignLeft
                    visible: card.editor.canEdit
                    text: "Add checklist"
                    iconName: "checklist"
                    onClicked: card.editor.addChecklist()
                }
            }
        }

        Text {
            objectName: "note.footer"
            Layout.fillWidth: true
            visible: text.length > 0
            text: card.editor.footer
            textFormat: Text.PlainText
            font: PageKit.font(HubTheme.fontFamilies, 12, Font.Normal)
            color: HubTheme.mutedForeground
        }
    }
}
