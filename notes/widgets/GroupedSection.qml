import QtQuick
import QtQuick.Layouts

// A titled card of rows, with an optional button at the heading's end, dividers between
// the rows and an optional footer.
ColumnLayout {
    id: section
    property string title: ""
    property color titleColor: NotesLook.foreground
    property string footer: ""
    // A text button at the end of the heading row.
    property Item trailing: null
    property real dividerIndent: 16
    property real margin: 16
    default property alias rows: card.data
    // Whether the card is drawn; a section fed by a Repeater says when it has rows.
    property bool hasRows: card.children.length > 0
    // The rows shown, top to bottom: a divider goes under each but the last.
    readonly property var _shownRows: {
        const shown = [];
        for (let i = 0; i < card.visibleChildren.length; ++i) {
            const row = card.visibleChildren[i];
            if (row.height > 0) shown.push(row);
        }
        return shown.sort((a, b) => a.y - b.y);
    }
    spacing: 6

    onTrailingChanged: if (trailing) trailing.parent = trailingSlot

    RowLayout {
        visible: section.title.length > 0
        Layout.leftMargin: section.margin
        Layout.rightMargin: section.margin
        Layout.fillWidth: true
        Text {
            objectName: section.objectName.length > 0 ? section.objectName + "-title" : ""
            Layout.fillWidth: true
            text: section.title
            textFormat: Text.PlainText
            font.pixelSize: 19
            font.bold: true
            color: section.titleColor
        }
        Item {
            id: trailingSlot
            visible: section.trailing !== null
            implicitWidth: section.trailing ? section.trailing.implicitWidth : 0
            implicitHeight: section.trailing ? section.trailing.implicitHeight : 0
        }
    }
    Item {
        visible: section.title.length === 0
        Layout.preferredHeight: 12
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: section.margin
        Layout.rightMargin: section.margin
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
        Repeater {
            model: section._shownRows.length > 1 ? section._shownRows.slice(0, -1) : []
            delegate: Rectangle {
                required property var modelData
                x: section.dividerIndent
                y: modelData.y + modelData.height
                width: parent.width - x
                height: 1
                color: NotesLook.hairline
            }
        }
    }
    Text {
        objectName: section.objectName.length > 0 ? section.objectName + "-footer" : ""
        visible: section.footer.length > 0
        Layout.leftMargin: section.margin
        Layout.rightMargin: section.margin
        Layout.fillWidth: true
        text: section.footer
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: NotesLook.muted
        wrapMode: Text.Wrap
    }
}
