import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import Zavrik.Radar

// Radar inside the workspace: shows the radar app of one embed controller with the
// workspace's look. The pane's own width decides wide or narrow. While Radar is not signed
// in it is an empty page.
FocusScope {
    id: embedded

    // A RadarEmbedController; the shell builds a new pane for a new controller.
    property var controller: null
    // Standalone: a radar container without embed config, in place of a controller. The
    // sign-in and no-access pages and the what's-new sheet come with it.
    property var container: null
    // The workspace's plain look: background, surface, foreground, primary, onPrimary,
    // line (colours) and dark (bool).
    property var look: ({})

    readonly property bool wide: width >= 840
    readonly property alias model: paneModel

    objectName: "radar-pane"
    // The controls' own look follows the workspace's mode too.
    M.Material.theme: look.dark ? M.Material.Dark : M.Material.Light
    M.Material.accent: RadarTheme.primary

    RadarPaneModel {
        id: paneModel
        controller: embedded.controller
        container: embedded.container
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
        // Covered by an advisory's page, the tabs leave Tab to it.
        visible: paneModel.itemUlid.length === 0
        focus: true
        sourceComponent: HomeShell {
            focus: true
            pane: paneModel
            wide: embedded.wide
            sheetHost: embedded
        }
    }

    // An advisory opens above the tabs.
    Item {
        objectName: "item-page"
        anchors.fill: parent
        visible: paneModel.signedIn && paneModel.itemUlid.length > 0

        Rectangle {
            anchors.fill: parent
            color: RadarTheme.background
        }
        TapHandler {}

        Repeater {
            // A fresh page for every advisory opened.
            model: paneModel.signedIn && paneModel.itemUlid.length > 0 ? [paneModel.itemUlid] : []
            delegate: ItemDetailScreen {
                required property string modelData
                anchors.fill: parent
                focus: true
                pane: paneModel
                ulid: modelData
                sheetHost: embedded
                showBack: true
                Component.onCompleted: forceActiveFocus()
            }
        }
    }

    // Standalone only: the sign-in state sends the router to these pages.
    Loader {
        objectName: "auth-page"
        anchors.fill: parent
        active: !paneModel.embedded && (paneModel.location === "/login" || paneModel.location === "/no-access")
        focus: active
        sourceComponent: paneModel.location === "/no-access" ? noAccessPage : loginPage
        // As Tab gives it: a button there shows its focus mark.
        onLoaded: item.forceActiveFocus(Qt.TabFocusReason)
    }
    Component {
        id: loginPage
        LoginScreen {
            pane: paneModel
        }
    }
    Component {
        id: noAccessPage
        NoAccessScreen {
            pane: paneModel
        }
    }

    // Standalone only: once signed in, the greeting when it is due.
    RadarScreenModel {
        id: whatsNew
        pane: paneModel
        kind: "whatsNew"
    }
    WhatsNewSheet {
        id: whatsNewSheet
        host: embedded
    }
    Timer {
        // After the shell's first frame.
        interval: 0
        running: !paneModel.embedded && paneModel.signedIn
        onTriggered: {
            const content = whatsNew.takeWhatsNew();
            if (content.title)
                whatsNewSheet.show(content);
        }
    }

    NoticeHost {
        id: notice
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        // Above the tab bar and above an advisory's action bar, narrow or beside the list.
        anchors.bottomMargin: 92
        notices: paneModel.notices
        page: paneModel.itemUlid.length > 0 ? "item:" + paneModel.itemUlid : "tab:" + paneModel.currentBranch
    }

    // The pane's keys.
    Shortcut {
        sequence: "F5"
        enabled: paneModel.signedIn
        onActivated: {
            const shell = app.item;
            if (shell && shell.currentPage)
                shell.currentPage.refresh();
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: paneModel.signedIn && (notice.visible || paneModel.itemUlid.length > 0)
        // The notice goes first; the advisory's page on the next press.
        onActivated: notice.visible ? notice.dismiss() : paneModel.pop()
    }
}
