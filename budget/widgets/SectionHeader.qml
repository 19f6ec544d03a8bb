import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// A list section's title, upper-cased and muted, with an optional text button at its end.
RowLayout {
    id: header

    required property BudgetTheme theme
    property string title
    property string actionText
    property string actionKey

    signal action

    Text {
        Layout.fillWidth: true
        text: header.title.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: header.theme.muted
        elide: Text.ElideRight
    }
    Button {
        objectName: header.actionKey
        visible: header.actionText.length > 0
        flat: true
        // The label as written, not in the style's capitals.
        text: header.actionText
        onClicked: header.action()
    }
}
