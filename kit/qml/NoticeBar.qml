import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zavrik.Kit

// A notice on a bar: its text wraps within `maxWidth` and the bar grows with it, with an
// optional action and an optional close control. The host decides what it says and when it
// shows; the bar only reports the user's clicks.
Rectangle {
    id: bar

    property string text
    property string actionText
    property bool closable: false
    // The widest the bar grows before its text wraps.
    property real maxWidth: 480
    property color ink: "white"
    property alias font: label.font
    property alias maximumLineCount: label.maximumLineCount
    // Names the host's tests find the parts by.
    property string textName
    property string actionName
    property string closeName

    signal actionClicked()
    signal closeClicked()

    readonly property real _extras: row.anchors.leftMargin + row.anchors.rightMargin
        + (action.visible ? action.implicitWidth + row.spacing : 0)
        + (close.visible ? close.implicitWidth + row.spacing : 0)

    implicitWidth: Math.min(maxWidth, oneLine.implicitWidth + _extras)
    implicitHeight: Math.max(48, row.implicitHeight + 12)
    radius: 10

    // The text's width on one line: a wrapping text has no width of its own to offer the row.
    Text {
        id: oneLine
        visible: false
        text: bar.text
        font: label.font
        textFormat: Text.PlainText
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: close.visible ? 4 : (action.visible ? 8 : 16)
        spacing: 8

        Text {
            id: label
            objectName: bar.textName
            Layout.fillWidth: true
            text: bar.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: bar.ink
            font.pixelSize: 14
        }
        Button {
            id: action
            objectName: bar.actionName
            visible: bar.actionText.length > 0
            flat: true
            // The page's button colour would not show on the bar.
            Material.foreground: bar.ink
            text: bar.actionText
            onClicked: bar.actionClicked()
        }
        ToolButton {
            id: close
            objectName: bar.closeName
            visible: bar.closable
            focusPolicy: Qt.StrongFocus
            Accessible.name: "Dismiss"
            implicitWidth: 40
            implicitHeight: 40
            onClicked: bar.closeClicked()
            contentItem: Item {
                KitIcon {
                    anchors.centerIn: parent
                    size: 14
                    name: "close"
                    color: bar.ink
                }
            }
            ToolTip.visible: hovered
            ToolTip.text: "Dismiss"
        }
    }
}
