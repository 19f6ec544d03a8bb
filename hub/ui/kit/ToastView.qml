import QtQuick
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// The short notice at the bottom of the window; shown and hidden by its notice host.
T.Popup {
    id: toast

    required property NoticeHost host

    parent: T.Overlay.overlay
    width: Math.min(HubTheme.snackWidth, parent ? parent.width - 32 : HubTheme.snackWidth)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    z: 100
    modal: false
    focus: false
    closePolicy: T.Popup.NoAutoClose
    padding: 0
    implicitHeight: implicitContentHeight

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.InCubic }
    }

    contentItem: NoticeBar {
        textName: "toast.text"
        text: toast.host.toastText
        font: HubTheme.bodyMedium
        color: HubTheme.snackBackground
        ink: HubTheme.snackText
        radius: HubTheme.snackRadius
        maxWidth: toast.width

        // A notice that replaces another shows itself as new.
        NumberAnimation on opacity {
            id: replaced
            running: false
            from: 0.2
            to: 1
            duration: 150
        }
    }

    background: null

    Connections {
        target: toast.host
        function onToastChanged() {
            if (!toast.host.toastShown) {
                toast.close();
            } else if (toast.visible) {
                replaced.restart();
            } else {
                toast.open();
            }
        }
    }
}
