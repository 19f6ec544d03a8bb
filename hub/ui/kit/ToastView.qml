import QtQuick
import QtQuick.Templates as T
import Zavrik.Hub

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
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.InCubic }
    }

    contentItem: Text {
        objectName: "toast.text"
        text: toast.host.toastText
        textFormat: Text.PlainText
        font: HubTheme.bodyMedium
        color: HubTheme.snackText
        wrapMode: Text.Wrap

        // A notice that replaces another shows itself as new.
        NumberAnimation on opacity {
            id: replaced
            running: false
            from: 0.2
            to: 1
            duration: 150
        }
    }

    background: Rectangle {
        color: HubTheme.snackBackground
        radius: HubTheme.snackRadius
    }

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
