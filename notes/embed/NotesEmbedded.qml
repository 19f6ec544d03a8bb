import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Zavrik.Notes

// The notes app inside the workspace, for one embed controller: a blank page until the
// sign-in is known, the reconnect card while signed out, else the routed app. Sized to the
// pane: the pane's own width decides wide or narrow. Sheets stay inside the pane.
FocusScope {
    id: embedded

    // A NotesEmbedController; the workspace builds a new pane for a new controller.
    required property var controller
    // The workspace's plain look: background, surface, foreground, primary, onPrimary,
    // line (colours) and dark (bool).
    property var look: ({})
    // Which of the workspace's sections shows the pane.
    property bool tasks: false

    readonly property bool wide: width >= 840
    readonly property alias model: paneModel

    objectName: "notes-pane"
    clip: true
    Material.theme: NotesLook.dark ? Material.Dark : Material.Light
    Material.accent: NotesLook.primary

    NotesPaneModel {
        id: paneModel
        controller: embedded.controller
        onPickRequested: fileDialog.open()
    }

    onLookChanged: NotesLook.apply(look, true)
    onTasksChanged: paneModel.showSection(tasks)
    Component.onCompleted: {
        NotesLook.apply(look, false);
        paneModel.showSection(tasks);
        paneModel.attach();
    }

    Rectangle {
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
        active: paneModel.authStatus === 1
        sourceComponent: Item {
            objectName: "notes-reconnect"
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(360, parent.width - 48)
                spacing: 0
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "✎"
                    font.pixelSize: 40
                    color: NotesLook.muted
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
                    objectName: "notes-reconnect-button"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Reconnect"
                    highlighted: true
                    focus: true
                    onClicked: paneModel.requestSignIn()
                }
            }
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
        pane: paneModel
        wide: embedded.wide
    }
    Connections {
        target: paneModel
        function onConfirmChanged() {
            if (paneModel.confirming)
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
        onAccepted: paneModel.answerPick(selectedFile)
        onRejected: paneModel.answerPick("")
    }

    NoticeHost {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: embedded.wide ? 16 : 80
        z: 200
        notices: paneModel.notices
    }
}
