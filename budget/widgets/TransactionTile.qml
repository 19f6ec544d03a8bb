import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// One transaction row: the emoji avatar (or a receipt mark), title with the item count,
// the note, the meta line and the signed amount in the type's colour.
ItemDelegate {
    id: tile

    required property BudgetTheme theme
    property string title
    property string meta
    property string emoji
    property color tint: "#7B8794"
    property string type: "expense"
    property string amount
    property string note
    property int itemCount: 0
    property bool hasReceipt: false

    implicitHeight: Math.max(64, column.implicitHeight + 20)
    padding: 12

    contentItem: RowLayout {
        spacing: 12
        Item {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            EmojiAvatar {
                visible: !tile.hasReceipt
                emoji: tile.emoji
                tint: tile.tint
                size: 40
            }
            // Receipt images come with the receipt screens; until then a plain mark.
            Rectangle {
                objectName: "receipt-thumb"
                visible: tile.hasReceipt
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(tile.theme.muted.r, tile.theme.muted.g, tile.theme.muted.b, 0.16)
                Text {
                    anchors.centerIn: parent
                    text: "\u{1F9FE}"
                    font.family: "Noto Color Emoji"
                    font.pixelSize: 18
                }
            }
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: tile.title
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    color: tile.theme.foreground
                }
                ItemCountBadge {
                    visible: tile.itemCount > 0
                    theme: tile.theme
                    count: tile.itemCount
                }
            }
            Text {
                objectName: "tx-note"
                Layout.fillWidth: true
                visible: tile.note.trim().length > 0
                text: tile.note.trim()
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: tile.theme.foreground
            }
            Text {
                Layout.fillWidth: true
                text: tile.meta
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: tile.theme.muted
            }
        }
        Text {
            text: tile.amount
            font.weight: Font.DemiBold
            color: tile.type === "expense" ? tile.theme.foreground : tile.theme.typeColor(tile.type)
        }
    }
}
