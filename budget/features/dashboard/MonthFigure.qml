import QtQuick
import QtQuick.Layouts
import Zavrik.Budget

// One figure of the month card. A new value counts up from the shown one over 500 ms,
// ease-out-cubic; each step shows whole minor units.
ColumnLayout {
    id: figure

    required property BudgetTheme theme
    property string label
    property string arrow
    property real value: 0
    required property DashboardModel model
    property real shown: 0

    Component.onCompleted: shown = value
    onValueChanged: {
        count.from = shown;
        count.to = value;
        count.restart();
    }

    NumberAnimation {
        id: count
        target: figure
        property: "shown"
        duration: 500
        easing.type: Easing.OutCubic
    }

    Text {
        text: figure.arrow + " " + figure.label
        color: figure.theme.muted
    }
    Text {
        objectName: figure.objectName + "-value"
        // Read again when the budget currency changes.
        text: figure.model.currency.length >= 0 ? figure.model.money(Math.round(figure.shown)) : ""
        Layout.fillWidth: true
        elide: Text.ElideRight
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 14
        font.pixelSize: 22
        font.bold: true
        color: figure.theme.foreground
    }
}
