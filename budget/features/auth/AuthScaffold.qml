import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The frame of the sign-in forms: centred, scrolling, at most 420 wide, the app's mark
// and name over the page's title, the form, and the maker's lines.
Flickable {
    id: scaffold

    required property BudgetTheme theme
    property string title
    property string subtitle
    default property alias form: formColumn.data

    signal privacy

    contentWidth: width
    contentHeight: column.implicitHeight + 64
    clip: true

    ColumnLayout {
        id: column
        width: Math.min(420, scaffold.width - 40)
        x: (scaffold.width - width) / 2
        y: 32
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 72
            height: 72
            radius: 20
            gradient: Gradient {
                GradientStop { position: 0; color: "#8B6CF0" }
                GradientStop { position: 1; color: "#5B3CC4" }
            }
            Text {
                anchors.centerIn: parent
                text: "\u{1F45B}"
                font.family: "Noto Color Emoji"
                font.pixelSize: 32
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Zavrik Budget"
            font.pixelSize: 26
            font.weight: Font.ExtraBold
            color: scaffold.theme.foreground
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Pressure-free expense tracking."
            color: scaffold.theme.muted
        }
        Text {
            Layout.topMargin: 12
            text: scaffold.title
            font.pixelSize: 20
            font.bold: true
            color: scaffold.theme.foreground
        }
        Text {
            Layout.fillWidth: true
            text: scaffold.subtitle
            font.pixelSize: 14
            wrapMode: Text.Wrap
            color: scaffold.theme.muted
        }
        ColumnLayout {
            id: formColumn
            Layout.fillWidth: true
            spacing: 10
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: "A Tarnwick app"
            font.pixelSize: 13
            color: scaffold.theme.muted
        }
        Button {
            objectName: "auth-privacy"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: "Privacy policy"
            onClicked: scaffold.privacy()
        }
    }
}
