import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// One transaction row: the emoji avatar (or the receipt's thumbnail), title with the item
// count, the note, the meta line and the signed amount in the type's colour.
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
    // The receipt: the thumbnail replaces the avatar while the server holds an image or a
    // photo waits to upload; `app` reaches the images.
    property BudgetAppModel app: null
    property string ulid
    property bool hasImage: false
    property string pendingPath
    property bool receiptTappable: false

    signal receiptTapped

    implicitHeight: Math.max(64, column.implicitHeight + 20)
    padding: 12
    // A row opens on Enter or Space once Tab reaches it, as on a click.
    focusPolicy: Qt.StrongFocus

    contentItem: RowLayout {
        spacing: 12
        Loader {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            sourceComponent: tile.app && (tile.hasImage || tile.pendingPath.length > 0) ? thumb : avatar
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

    Component {
        id: avatar
        EmojiAvatar {
            emoji: tile.emoji
            tint: tile.tint
            size: 40
        }
    }
    Component {
        id: thumb
        ReceiptThumb {
            objectName: "receipt-thumb"
            app: tile.app
            theme: tile.theme
            ulid: tile.ulid
            hasImage: tile.hasImage
            pendingPath: tile.pendingPath
            size: 40
            tappable: tile.receiptTappable
            onTapped: tile.receiptTapped()
        }
    }
}
