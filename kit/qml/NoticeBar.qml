import QtQuick
import QtQuick.Controls
// Aliased: its own Button would shadow the workspace style's.
import QtQuick.Controls.Material as M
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

    readonly property bool _hasAction: actionText.length > 0
    readonly property real _rightMargin: bar.closable ? 4 : (bar._hasAction ? 8 : 16)
    readonly property real _extras: 16 + _rightMargin + (bar._hasAction ? action.implicitWidth + 8 : 0)
        + (bar.closable ? close.implicitWidth + (bar._hasAction ? 0 : 8) : 0)

    implicitWidth: Math.min(maxWidth, oneLine.implicitWidth + _extras)
    implicitHeight: Math.max(48, Math.max(label.implicitHeight,
                                          bar._hasAction ? action.implicitHeight : 0,
                                          bar.closable ? close.implicitHeight : 0) + 16)
    radius: 10

    // The text's width on one line, which the bar takes up to `maxWidth`.
    Text {
        id: oneLine
        visible: false
        text: bar.text
        font: label.font
        textFormat: Text.PlainText
    }

    // Placed by anchors, not a layout: the sizes hold as soon as the text is set.
    Text {
        id: label
        objectName: bar.textName
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, bar.width - bar._extras)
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
        anchors.right: bar.closable ? close.left : parent.right
        anchors.rightMargin: bar.closable ? 0 : bar._rightMargin
        anchors.verticalCenter: parent.verticalCenter
        visible: bar._hasAction
        flat: true
        // The page's button colour would not show on the bar.
        M.Material.foreground: bar.ink
        text: bar.actionText
        onClicked: bar.actionClicked()
    }
    ToolButton {
        id: close
        objectName: bar.closeName
        anchors.right: parent.right
        anchors.rightMargin: bar._rightMargin
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.closable
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Dismiss"
        ToolTip.visible: hovered
        ToolTip.text: "Dismiss"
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
    }
}
