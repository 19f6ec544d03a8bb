import QtQuick
import QtQuick.Layouts
import Zavrik.Budget

// A grouped card of rows: an optional header (with a control at its end), the rows on
// the surface colour with indented dividers between them, and an optional footer. Rows
// go in as children.
ColumnLayout {
    id: group

    required property BudgetTheme theme
    property string header
    property Component headerTrailing: null
    property string footer
    property real dividerIndent: 16
    default property alias rows: card.rows

    spacing: 6

    // Rows that take room (a Repeater among the rows takes none).
    function shows(item) {
        return item.visible && item.height > 0;
    }
    function shownAfter(index) {
        for (let i = index + 1; i < column.children.length; ++i) {
            if (shows(column.children[i]))
                return true;
        }
        return false;
    }

    RowLayout {
        visible: group.header.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 8
        Text {
            Layout.fillWidth: true
            text: group.header.toUpperCase()
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: group.theme.muted
        }
        Loader {
            active: group.headerTrailing !== null
            sourceComponent: group.headerTrailing
        }
    }
    Rectangle {
        id: card
        objectName: "inset-card"
        property alias rows: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight
        radius: 14
        color: group.theme.surface
        clip: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0
        }
        // Dividers between each two shown rows, lined up with the row text.
        Repeater {
            model: column.children.length
            delegate: Rectangle {
                required property int index
                readonly property Item above: column.children[index]
                objectName: "inset-divider"
                visible: group.shows(above) && group.shownAfter(index)
                x: group.dividerIndent
                y: above.y + above.height - height
                width: card.width - group.dividerIndent
                height: 0.5
                color: group.theme.divider
            }
        }
    }
    Text {
        visible: group.footer.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        text: group.footer
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: group.theme.muted
    }
}
