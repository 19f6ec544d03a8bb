import QtQuick
import QtQuick.Layouts

// A titled card of rows with an optional footer.
ColumnLayout {
    id: section
    property string title: ""
    property string footer: ""
    default property alias rows: card.data
    spacing: 6

    Text {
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
        visible: card.children.length > 0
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
