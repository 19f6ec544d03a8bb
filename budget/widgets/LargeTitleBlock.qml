import QtQuick
import QtQuick.Layouts
import Zavrik.Budget

// The large title under a page's bar: the caption upper-cased, small and semi-bold, and
// the title in the large headline style.
ColumnLayout {
    id: block

    required property BudgetTheme theme
    property string title
    property string caption

    spacing: 0
    Text {
        objectName: "large-title-caption"
        visible: block.caption.length > 0
        text: block.caption.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: block.theme.muted
    }
    Text {
        objectName: "large-title"
        Layout.fillWidth: true
        text: block.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 30
        font.weight: Font.Bold
        color: block.theme.foreground
    }
    Item {
        implicitHeight: 12
    }
}
