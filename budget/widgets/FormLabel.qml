import QtQuick
import Zavrik.Budget

// A form caption: upper-cased, small, semi-bold and muted.
Text {
    required property BudgetTheme theme
    property string label

    text: label.toUpperCase()
    textFormat: Text.PlainText
    font.pixelSize: 12
    font.weight: Font.DemiBold
    color: theme.muted
}
