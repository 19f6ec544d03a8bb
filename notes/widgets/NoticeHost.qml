import QtQuick
import QtQuick.Controls

// The pane's one notice at a time, with its optional action; hides after a while.
Rectangle {
    id: host
    required property var notices
    objectName: "notice"
    visible: notices.visible
    width: Math.min(480, row.implicitWidth + 32)
    height: 48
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
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 16
        Text {
            objectName: "notice-text"
            anchors.verticalCenter: parent.verticalCenter
            text: host.notices.text
            textFormat: Text.PlainText
            color: host.notices.error ? "#ffffff" : (NotesLook.dark ? "#1b1b1f" : "#f4eff4")
            font.pixelSize: 14
        }
        Button {
            font.capitalization: Font.MixedCase
            objectName: "notice-action"
            anchors.verticalCenter: parent.verticalCenter
            visible: host.notices.actionLabel.length > 0
            text: host.notices.actionLabel
            flat: true
            onClicked: host.notices.triggerAction()
        }
    }
}
