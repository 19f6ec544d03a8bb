import QtQuick
import Zavrik.Radar
import Zavrik.Kit

// The pane's one notice, with its action when it has one. It belongs to the page it was
// raised on: it hides while another page is shown and is there again on return.
NoticeBar {
    id: host

    required property var notices
    // The key of the page shown now.
    property string page
    property string owner

    function dismiss() { host.notices.dismiss(); }

    objectName: "radar-notice"
    textName: "radar-notice-text"
    actionName: "radar-notice-action"
    closeName: "radar-notice-close"
    visible: notices.shown && owner === page
    maxWidth: 560
    maximumLineCount: 3
    color: RadarTheme.foreground
    ink: RadarTheme.background
    text: notices.text
    actionText: notices.actionText
    closable: notices.actionText.length > 0
    onActionClicked: notices.act()
    onCloseClicked: dismiss()

    Connections {
        target: host.notices
        function onChanged() {
            if (host.notices.shown)
                host.owner = host.page;
        }
    }
}
