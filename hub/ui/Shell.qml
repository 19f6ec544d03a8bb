import QtQuick
import Zavrik.Hub

// The signed-in workspace: one section at a time, Home on its own and every other section
// inside the app frame. Ctrl+0…4 switch sections from anywhere in the window.
FocusScope {
    id: shell
    objectName: "shell"

    readonly property ShellModel model: shellModel
    // The help opener of the pages below, found by walking up from them.
    readonly property ShellNav shellNav: shellModel.nav

    ShellModel {
        id: shellModel
        objectName: "shell.model"
        hub: Hub
    }

    Shortcut {
        sequence: "Ctrl+0"
        context: Qt.WindowShortcut
        onActivated: shellModel.shortcut(0)
    }
    Shortcut {
        sequence: "Ctrl+1"
        context: Qt.WindowShortcut
        onActivated: shellModel.shortcut(1)
    }
    Shortcut {
        sequence: "Ctrl+2"
        context: Qt.WindowShortcut
        onActivated: shellModel.shortcut(2)
    }
    Shortcut {
        sequence: "Ctrl+3"
        context: Qt.WindowShortcut
        onActivated: shellModel.shortcut(3)
    }
    Shortcut {
        sequence: "Ctrl+4"
        context: Qt.WindowShortcut
        enabled: shellModel.radarBound
        onActivated: shellModel.shortcut(4)
    }
    // Only the digits of the main row switch sections. Qt lets a keypad digit fall back
    // to the main-row shortcut when nothing takes the keypad key itself, so these take it
    // and do nothing.
    Shortcut { sequence: "Ctrl+Num+0"; context: Qt.WindowShortcut }
    Shortcut { sequence: "Ctrl+Num+1"; context: Qt.WindowShortcut }
    Shortcut { sequence: "Ctrl+Num+2"; context: Qt.WindowShortcut }
    Shortcut { sequence: "Ctrl+Num+3"; context: Qt.WindowShortcut }
    Shortcut { sequence: "Ctrl+Num+4"; context: Qt.WindowShortcut }

    Wallpaper {
        anchors.fill: parent

        // The section's page fades in when the section changes, Notes and Tasks counting
        // as one.
        Item {
            id: fadeIn
            objectName: "shell.fade"

            property real t: 1
            // The key the fade last played for: the notifier also fires between Notes and
            // Tasks, whose key is the same.
            property string playedFor

            opacity: t
            scale: 0.985 + 0.015 * t

            NumberAnimation {
                id: fade
                target: fadeIn
                property: "t"
                from: 0
                to: 1
                duration: 180
                easing.type: Easing.OutCubic
            }

            Connections {
                target: shellModel
                function onFadeKeyChanged() {
                    if (shellModel.fadeKey === fadeIn.playedFor)
                        return;
                    fadeIn.playedFor = shellModel.fadeKey;
                    fade.restart();
                }
            }

            Component.onCompleted: {
                playedFor = shellModel.fadeKey;
                fade.restart();
            }

            Loader {
                id: content
                anchors.fill: parent
                focus: true
                sourceComponent: shellModel.framed ? frame : home
            }
        }
    }

    Component {
        id: home
        HomeScreen {
            onOpenApp: app => shellModel.open(app)
            onOpenHelp: shellModel.go("help")
            onOpenSettings: shellModel.go("settings")
        }
    }

    // The frame names every app's screens; loaded by file, their modules stay unloaded
    // until a section first opens.
    Component {
        id: frame
        Loader {
            focus: true
            Component.onCompleted: setSource("AppFrame.qml", { "shell": shellModel })
        }
    }

    Component.onCompleted: {
        forceActiveFocus();
        shellModel.shellShown(shell);
    }
}
