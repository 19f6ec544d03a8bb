import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Shown instead of the workspace when its data folder cannot be used: what happened, why
// and which folder. Closing it ends the program.
ApplicationWindow {
    id: window

    required property string heading
    required property string reason
    required property string folder
    required property string closeLabel

    signal dismissed()

    objectName: "dataFolderError"
    title: heading
    visible: true
    width: 520
    minimumWidth: 360
    height: content.implicitHeight + 48
    onClosing: window.dismissed()

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            objectName: "dataFolderError.heading"
            Layout.fillWidth: true
            text: window.heading
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "dataFolderError.reason"
            Layout.fillWidth: true
            text: window.reason
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        TextEdit {
            // Selectable, so the path can be copied.
            objectName: "dataFolderError.folder"
            Layout.fillWidth: true
            text: window.folder
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            color: window.palette.windowText
        }
        Button {
            objectName: "dataFolderError.close"
            Layout.alignment: Qt.AlignRight
            text: window.closeLabel
            onClicked: window.close()
        }
    }
}
