import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// A pill with the month's label between a back and a forward arrow. It keeps no month:
// the caller moves its own in `previous` and `next`.
Rectangle {
    id: pill

    required property BudgetTheme theme
    property string label

    signal previous
    signal next

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 40
    radius: height / 2
    color: theme.surface

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        BarButton {
            objectName: "month-previous"
            implicitWidth: 32
            implicitHeight: 32
            theme: pill.theme
            iconName: "chevron-left"
            toolTip: "Previous month"
            onPressedAction: pill.previous()
        }
        // The old and the new label cross-fade.
        Item {
            Layout.preferredWidth: Math.max(current.implicitWidth, 96)
            Layout.preferredHeight: current.implicitHeight
            Text {
                id: current
                objectName: "month-label"
                anchors.centerIn: parent
                text: pill.label
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: pill.theme.foreground
                onTextChanged: fade.restart()
            }
            SequentialAnimation {
                id: fade
                NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: 200 }
            }
        }
        BarButton {
            objectName: "month-next"
            implicitWidth: 32
            implicitHeight: 32
            theme: pill.theme
            iconName: "chevron-right"
            toolTip: "Next month"
            onPressedAction: pill.next()
        }
    }
}
