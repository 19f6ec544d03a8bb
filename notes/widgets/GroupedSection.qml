import QtQuick
import QtQuick.Layouts

// A titled card of rows with an optional footer.
ColumnLayout {
    id: section
    property string title: ""
    property string footer: ""
    default property alias rows: card.data
    // Whether the card is drawn; a section fed by a Repeater says when it has rows.
    property bool hasRows: card.children.length > 0
    spacing: 6

    Text {
        objectName: section.objectName.length > 0 ? section.objectName + "-title" : ""
        visible: section.title.length > 0
        Layout.leftMargin: 16
        text: section.title
        font.pixelSize: 19
        font.bold: true
        color: NotesLook.foreground
    }
    Item {
        visible: section.title.length === 0
        Layout.preferredHeight: 12
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        visible: section.hasRows
        implicitHeight: card.implicitHeight
        radius: 16
        color: NotesLook.surface
        border.color: NotesLook.hairline
        ColumnLayout {
            id: card
            width: parent.width
            spacing: 0
        }
    }
    Text {
        objectName: section.objectName.length > 0 ? section.objectName + "-footer" : ""
        visible: section.footer.length > 0
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.fillWidth: true
        text: section.footer
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: NotesLook.muted
        wrapMode: Text.Wrap
    }
}
