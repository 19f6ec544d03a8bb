import QtQuick
import Zavrik.Kit

// The pane's one notice at a time, with its optional action; hides after a while. A long
// text wraps and the bar grows with it instead of running past its edges.
NoticeBar {
    id: host
    required property var notices
    objectName: "notice"
    textName: "notice-text"
    actionName: "notice-action"
    visible: notices.visible
    maxWidth: Math.min(480, parent ? parent.width - 32 : 480)
    color: notices.error ? NotesLook.error : (NotesLook.dark ? "#e6e1e5" : "#313033")
    ink: notices.error ? "#ffffff" : (NotesLook.dark ? "#1b1b1f" : "#f4eff4")
    text: notices.text
    actionText: notices.actionLabel
    onActionClicked: notices.triggerAction()

    Timer {
        id: hideLater
        interval: 4000
        onTriggered: host.notices.hide()
    }
    Connections {
        target: host.notices
        function onChanged() { if (host.notices.visible) hideLater.restart(); }
    }
}
