import QtQuick
import Zavrik.Hub

// Shown in place of an app's page when its sign-in has ended. `app` is the app's name
// ("notes", "budget", "focus" or "radar"); the button asks for the password again and
// reconnects that app.
EmptyState {
    id: root

    property string app
    readonly property string label: PageKit.appLabel(app)

    icon: "link-off"
    title: PageKit.reconnectTitle(label)
    message: PageKit.reconnectMessage(label)
    action: FilledButton {
        objectName: root.objectName.length > 0 ? root.objectName + ".reconnect" : ""
        text: "Reconnect"
        onClicked: PageKit.showReconnect(root, root.app)
    }
}
