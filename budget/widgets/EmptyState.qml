import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// An empty list's placeholder: the icon in a faintly tinted circle, the title, the
// message and, when given, one filled button.
ColumnLayout {
    id: emptyState

    required property BudgetTheme theme
    property string iconName
    property string title
    property string message
    property string actionText
    property string actionKey
    property bool actionFocus: false

    signal action

    spacing: 10

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        width: 72
        height: 72
        radius: 36
        color: Qt.rgba(emptyState.theme.primary.r, emptyState.theme.primary.g, emptyState.theme.primary.b, 0.10)
        BudgetIcon {
            anchors.centerIn: parent
            width: 32
            height: 32
            name: emptyState.iconName
            color: emptyState.theme.primary
        }
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 320
        text: emptyState.title
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: emptyState.theme.foreground
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 320
        text: emptyState.message
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: emptyState.theme.muted
    }
    Button {
        objectName: emptyState.actionKey
        visible: emptyState.actionText.length > 0
        Layout.alignment: Qt.AlignHCenter
        Layout.minimumWidth: 200
        Layout.minimumHeight: 50
        text: emptyState.actionText
        // Filled in the primary colour in both looks, whatever the style's accent is.
        background: Rectangle {
            radius: height / 2
            color: emptyState.theme.primary
            opacity: parent.down ? 0.85 : 1
        }
        contentItem: Text {
            text: parent.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.weight: Font.DemiBold
            color: emptyState.theme.onPrimary
        }
        focus: emptyState.actionFocus
        onClicked: emptyState.action()
    }
}
