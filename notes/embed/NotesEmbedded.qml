import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Dialogs
import QtQuick.Layouts
import Zavrik.Kit
import Zavrik.Notes

// The notes app inside the workspace, for one embed controller: a blank page until the
// sign-in is known, the reconnect card while signed out, else the routed app. Sized to the
// pane: the pane's own width decides wide or narrow. Sheets stay inside the pane.
// Given a NotesStandalone instead, it is the app on its own: the sign-in pages while
// signed out, and the user's own theme choice.
FocusScope {
    id: embedded

    // A NotesEmbedController (the workspace builds a new pane for a new controller), or a
    // NotesStandalone.
    required property var controller
    // The workspace's light and dark looks; the theme mode picks one (0 system, 1 light,
    // 2 dark; in system mode `systemDark` decides).
    property ThemeLook lightTheme: null
    property ThemeLook darkTheme: null
    property int themeMode: 0
    property bool systemDark: false
    readonly property int _mode: paneModel.standalone ? paneModel.themeMode : themeMode
    readonly property ThemeLook look: (_mode === 2 || (_mode === 0 && systemDark)) ? darkTheme : lightTheme
    // Which of the workspace's sections shows the pane.
    property bool tasks: false

    readonly property bool wide: width >= 840
    readonly property alias model: paneModel

    // The reconnect card's button: the workspace answers with its own reconnect (the
    // password prompt), the same one its settings start.
    signal reconnectRequested()

    objectName: "notes-pane"
    clip: true
    M.Material.theme: NotesLook.dark ? M.Material.Dark : M.Material.Light
    M.Material.accent: NotesLook.primary

    NotesPaneModel {
        id: paneModel
        controller: embedded.controller
        // The dialog follows the question: it closes when the question goes another way.
        onFilePickChanged: {
            if (filePick)
                fileDialog.open();
            else
                fileDialog.close();
        }
    }

    // Changes of the look after the pane is shown fade; the first one is taken as it is.
    property bool _shown: false
    onLookChanged: NotesLook.apply(look, _shown)
    Connections {
        target: embedded.look
        function onChanged() { NotesLook.apply(embedded.look, embedded._shown); }
    }
    onTasksChanged: paneModel.showSection(tasks)
    Component.onCompleted: {
        NotesLook.apply(look, false);
        _shown = true;
        paneModel.showSection(tasks);
        paneModel.attach();
    }

    Rectangle {
        objectName: "notes-background"
        anchors.fill: parent
        color: NotesLook.background
    }

    Item {
        objectName: "notes-blank"
        anchors.fill: parent
        visible: paneModel.authStatus === 0
    }

    Loader {
        anchors.fill: parent
        active: paneModel.authStatus === 1 && !paneModel.standalone
        sourceComponent: Item {
            objectName: "notes-reconnect"
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(360, parent.width - 48)
                spacing: 0
                KitIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "edit"
                    color: NotesLook.muted
                    size: 40
                }
                Item { Layout.preferredHeight: 16 }
                Text {
                    Layout.fillWidth: true
                    text: "Reconnect Zavrik Notes"
                    font.pixelSize: 18
                    font.bold: true
                    color: NotesLook.foreground
                    horizontalAlignment: Text.AlignHCenter
                }
                Item { Layout.preferredHeight: 8 }
                Text {
                    Layout.fillWidth: true
                    text: "Sign in again to see your notes and lists."
                    color: NotesLook.muted
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Item { Layout.preferredHeight: 20 }
                Button {
                    font.capitalization: Font.MixedCase
                    objectName: "notes-reconnect-button"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Reconnect"
                    // Filled in the primary colour with its own ink, readable in both looks.
                    M.Material.background: NotesLook.primary
                    M.Material.foreground: NotesLook.primaryInk
                    focus: true
                    onClicked: {
                        paneModel.requestSignIn();
                        embedded.reconnectRequested();
                    }
                }
            }
        }
    }

    // Alone and signed out: the page the router chose, fresh on every change.
    Loader {
        anchors.fill: parent
        active: paneModel.authStatus === 1 && paneModel.standalone
        focus: active
        sourceComponent: paneModel.router && paneModel.router.page === "/register" ? registerPage : loginPage
    }
    Component {
        id: loginPage
        LoginScreen {
            focus: true
            pane: paneModel
        }
    }
    Component {
        id: registerPage
        RegisterScreen {
            focus: true
            pane: paneModel
        }
    }

    Loader {
        id: app
        anchors.fill: parent
        active: paneModel.authStatus === 2
        focus: true
        sourceComponent: HomeShell {
            focus: true
            pane: paneModel
            wide: embedded.wide
        }
    }

    ConfirmSheet {
        id: confirmSheet
        request: paneModel.confirmation
        wide: embedded.wide
    }
    Connections {
        target: paneModel
        function onConfirmChanged() {
            if (paneModel.confirmation)
                confirmSheet.open();
            else
                confirmSheet.finish();
        }
        function onShareChanged() {
            if (paneModel.shareSheet)
                shareSheet.open();
            else
                shareSheet.finish();
        }
    }

    ShareSheet {
        id: shareSheet
        pane: paneModel
        wide: embedded.wide
    }

    FileDialog {
        id: fileDialog
        title: "Attach a photo or PDF"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Photos and PDFs (*.jpg *.jpeg *.png *.gif *.webp *.pdf)"]
        onAccepted: if (paneModel.filePick) paneModel.filePick.finish(selectedFile)
        onRejected: if (paneModel.filePick) paneModel.filePick.dismiss()
    }

    NoticeHost {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: embedded.wide ? 16 : 80
        z: 200
        notices: paneModel.notices
    }
}
