import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zavrik.Hub

// The workspace window: the shell while a user is signed in, else the sign-in page. Both
// reach the hub themselves; a change of session swaps them for fresh ones.
ApplicationWindow {
    id: window
    objectName: "workspace.window"
    title: "Zavrik Workspace"
    x: 10
    y: 10
    width: 1280
    height: 720
    visible: true
    locale: Qt.locale("en_US")

    color: HubTheme.pageBackground
    Material.theme: HubTheme.materialTheme
    Material.accent: HubTheme.materialAccent
    Material.primary: HubTheme.materialPrimary
    Material.background: HubTheme.materialBackground
    Material.foreground: HubTheme.materialForeground

    // By file, not by type: a type named here would load the shell, and with it every
    // app's module, before the sign-in page could show.
    Loader {
        id: page
        objectName: "workspace.page"
        anchors.fill: parent
        focus: true
        source: Hub.signedIn ? "Shell.qml" : "SignInScreen.qml"
    }

    NoticeLayer {}

    // Over everything, the old look while it fades into the new one.
    ThemeFade {
        id: fade
        objectName: "workspace.themeFade"
        anchors.fill: parent
        z: 1000
        hub: Hub
        opacity: 0
        onCaptured: fadeOut.restart()

        NumberAnimation {
            id: fadeOut
            target: fade
            property: "opacity"
            from: 1
            to: 0
            duration: 200
            onFinished: fade.clear()
        }
    }
}
