import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Zavrik.Radar

// Radar inside the workspace: shows the radar app of one embed controller with the
// workspace's look. The pane's own width decides wide or narrow. While Radar is not signed
// in it is an empty page.
FocusScope {
    id: embedded

    // A RadarEmbedController; the shell builds a new pane for a new controller.
    required property var controller
    // The workspace's plain look: background, surface, foreground, primary, onPrimary,
    // line (colours) and dark (bool).
    property var look: ({})

    readonly property bool wide: width >= 840
    readonly property alias model: paneModel

    objectName: "radar-pane"
    // The controls' own look follows the workspace's mode too.
    Material.theme: look.dark ? Material.Dark : Material.Light
    Material.accent: RadarTheme.primary

    RadarPaneModel {
        id: paneModel
        controller: embedded.controller
    }

    function _applyLook(animate) {
        const keys = ["background", "surface", "foreground", "primary", "onPrimary", "line"];
        for (const key of keys) {
            if (look[key] !== undefined)
                RadarTheme[key] = look[key];
        }
        const darkness = look.dark ? 1 : 0;
        if (animate) {
            themeChange.to = darkness;
            themeChange.restart();
        } else {
            RadarTheme.darkness = darkness;
        }
    }

    // The severity colours follow the mode over 200 ms, linearly.
    NumberAnimation {
        id: themeChange
        target: RadarTheme
        property: "darkness"
        duration: 200
        easing.type: Easing.Linear
    }

    onLookChanged: _applyLook(true)
    Component.onCompleted: {
        _applyLook(false);
        paneModel.attach();
    }
    Component.onDestruction: paneModel.detach()

    Rectangle {
        anchors.fill: parent
        color: RadarTheme.background
    }

    Item {
        objectName: "radar-unavailable"
        anchors.fill: parent
        visible: !paneModel.signedIn
    }

    Loader {
        id: app
        anchors.fill: parent
        active: paneModel.signedIn
        focus: true
        sourceComponent: HomeShell {
            focus: true
            pane: paneModel
            wide: embedded.wide
            sheetHost: embedded
        }
    }

    // An advisory opens above the tabs; its page comes with the detail screen.
    Item {
        objectName: "item-page"
        anchors.fill: parent
        visible: paneModel.signedIn && paneModel.itemUlid.length > 0

        Rectangle {
            anchors.fill: parent
            color: RadarTheme.background
        }
        TapHandler {}
    }

    NoticeHost {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: embedded.wide ? 16 : 80
        notices: paneModel.notices
    }

    // The pane's keys.
    Shortcut {
        sequence: "F5"
        enabled: paneModel.signedIn
        onActivated: {
            const shell = app.item;
            if (shell && shell.currentFeed)
                shell.currentFeed.refresh();
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: paneModel.signedIn && paneModel.itemUlid.length > 0
        onActivated: paneModel.pop()
    }
}
