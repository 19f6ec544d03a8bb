import QtQuick
import Zavrik.Hub

// Shown in place of an app's page when its sign-in has ended. `label` is the app's label;
// the page answers `reconnectRequested` by asking for the password again.
EmptyState {
    id: root

    property string label

    signal reconnectRequested()

    icon: "link-off"
    title: PageKit.reconnectTitle(label)
    message: PageKit.reconnectMessage(label)
    action: FilledButton {
        objectName: root.objectName.length > 0 ? root.objectName + ".reconnect" : ""
        text: "Reconnect"
        onClicked: root.reconnectRequested()
    }
}
