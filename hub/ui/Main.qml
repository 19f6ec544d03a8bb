import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "workspace.window"
    title: "Zavrik Workspace"
    x: 10
    y: 10
    width: 1280
    height: 720
    visible: true

    Page {
        objectName: "workspace.page"
        anchors.fill: parent
    }
}
