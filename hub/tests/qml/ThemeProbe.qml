import QtQuick
import QtQuick.Controls.Material
import Zavrik.Hub

// A small page that takes every colour from the theme.
Rectangle {
    id: page
    objectName: "probe"
    width: 200
    height: 120
    color: HubTheme.pageBackground
    Material.theme: HubTheme.materialTheme
    Material.accent: HubTheme.materialAccent
    Material.background: HubTheme.materialBackground
    Material.foreground: HubTheme.materialForeground

    property int materialTheme: Material.theme
    property color materialAccent: Material.accent

    Rectangle {
        objectName: "probe.card"
        x: 10
        y: 10
        width: 100
        height: 50
        color: HubTheme.surface
        radius: HubTheme.radius
        border.color: HubTheme.border

        Text {
            objectName: "probe.title"
            anchors.centerIn: parent
            text: "Probe"
            color: HubTheme.foreground
            font: HubTheme.titleLarge
        }
    }

    Rectangle {
        objectName: "probe.tint"
        x: 120
        y: 10
        width: 30
        height: 30
        color: HubTheme.tints["sky"]
    }

    Rectangle {
        objectName: "probe.chart"
        x: 160
        y: 10
        width: 30
        height: 30
        color: HubTheme.charts[1]
    }
}
