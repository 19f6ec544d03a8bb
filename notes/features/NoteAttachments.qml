import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The note's files on the server: nothing while there are none or while offline; a row
// per file that opens it, with a remove button when editable.
ColumnLayout {
    id: section
    required property var pane
    required property string noteUlid
    property bool editable: false
    readonly property var model: pane.newAttachments(section, noteUlid)

    objectName: "note-attachments"
    visible: model && model.count > 0
    spacing: 6

    Binding {
        target: section.model
        property: "editable"
        value: section.editable
        when: section.model !== null
    }

    Repeater {
        model: section.model
        delegate: ItemDelegate {
            id: row
            required property string ulid
            required property string name
            required property string size
            required property bool isImage
            objectName: "attachment-" + ulid
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            onClicked: section.model.open(ulid)
            background: Rectangle {
                radius: 12
                color: NotesLook.surface
                border.color: NotesLook.hairline
            }
            contentItem: RowLayout {
                spacing: 10
                KitIcon {
                    name: row.isImage ? "image" : "document"
                    size: 18
                    color: NotesLook.foreground
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: NotesLook.foreground
                    }
                    Text {
                        text: row.size
                        color: NotesLook.muted
                        font.pixelSize: 12
                    }
                }
                IconButton {
                    objectName: "attachment-remove-" + row.ulid
                    visible: section.editable
                    iconName: "close"
                    tip: "Remove"
                    onClicked: section.model.remove(row.ulid)
                }
            }
        }
    }
}
