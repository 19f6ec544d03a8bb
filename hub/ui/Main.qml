import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zavrik.Hub

ApplicationWindow {
    id: window
    objectName: "workspace.window"
    title: "Zavrik Workspace"
    x: 10
    y: 10
    width: 1280
    height: 720
    visible: true

    color: HubTheme.pageBackground
    Material.theme: HubTheme.materialTheme
    Material.accent: HubTheme.materialAccent
    Material.primary: HubTheme.materialPrimary
    Material.background: HubTheme.materialBackground
    Material.foreground: HubTheme.materialForeground

    Page {
        objectName: "workspace.page"
        anchors.fill: parent
        background: null
    }
}
