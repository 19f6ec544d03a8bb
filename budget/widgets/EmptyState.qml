import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// An empty list's placeholder: the icon in a faintly tinted circle, the title, the
// message and, when given, one filled button.
ColumnLayout {
    id: state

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
        color: Qt.rgba(state.theme.primary.r, state.theme.primary.g, state.theme.primary.b, 0.10)
        Image {
            anchors.centerIn: parent
            source: state.iconName.length > 0 ? "icons/" + state.iconName : ""
            sourceSize.width: 32
            sourceSize.height: 32
        }
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 320
        text: state.title
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: state.theme.foreground
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 320
        text: state.message
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: state.theme.muted
    }
    Button {
        objectName: state.actionKey
        visible: state.actionText.length > 0
        Layout.alignment: Qt.AlignHCenter
        Layout.minimumWidth: 200
        Layout.minimumHeight: 50
        highlighted: true
        text: state.actionText
        focus: state.actionFocus
        onClicked: state.action()
        Keys.onReturnPressed: state.action()
        Keys.onEnterPressed: state.action()
    }
}
