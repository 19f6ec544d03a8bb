import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The pane's one notice at a time, with its optional action; hides after a while. A long
// text wraps and the bar grows with it instead of running past its edges.
Rectangle {
    id: host
    required property var notices
    readonly property real widest: Math.min(480, parent ? parent.width - 32 : 480)
    readonly property real actionWidth: action.visible ? action.implicitWidth + 16 : 0
    objectName: "notice"
    visible: notices.visible
    width: Math.min(widest, label.implicitWidth + actionWidth + 32)
    height: Math.max(48, Math.max(label.height, action.visible ? action.implicitHeight : 0) + 20)
    radius: 10
    color: notices.error ? NotesLook.error : (NotesLook.dark ? "#e6e1e5" : "#313033")

    Timer {
        id: hideLater
        interval: 4000
        onTriggered: host.notices.hide()
    }
    Connections {
        target: host.notices
        function onChanged() { if (host.notices.visible) hideLater.restart(); }
    }
    Text {
        id: label
        objectName: "notice-text"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: host.width - 32 - host.actionWidth
        text: host.notices.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: host.notices.error ? "#ffffff" : (NotesLook.dark ? "#1b1b1f" : "#f4eff4")
        font.pixelSize: 14
    }
    Button {
        id: action
        font.capitalization: Font.MixedCase
        objectName: "notice-action"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: host.notices.actionLabel.length > 0
        text: host.notices.actionLabel
        flat: true
        // The bar's own ink: the style's button colour is meant for the page, not for the bar.
        Material.foreground: label.color
        onClicked: host.notices.triggerAction()
    }
}
