import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// The invitation to install the blocking service on this PC.
GlassCard {
    id: card
    objectName: "focus.install"

    RowLayout {
        spacing: 16

        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 22
            color: HubTheme.accent

            HubIcon {
                anchors.centerIn: parent
                name: "shield"
                size: 22
                color: HubTheme.accentForeground
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                objectName: "focus.install.title"
                Layout.fillWidth: true
                text: "Install Zavrik Focus to turn on blocking"
                textFormat: Text.PlainText
                font: HubTheme.titleMedium
                color: HubTheme.foreground
                wrapMode: Text.Wrap
            }

            Text {
                Layout.fillWidth: true
                text: "Zavrik Focus blocks websites on this PC. You can already edit your lists and schedules here; they are ready when it is installed."
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.mutedForeground
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.topMargin: 10
                spacing: 8

                FilledButton {
                    objectName: "focus.download"
                    text: "Get Zavrik Focus"
                    onClicked: FocusLinks.openDownload(card)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }

                TextButton {
                    objectName: "focus.learnMore"
                    text: "Learn more"
                    onClicked: FocusHelp.show(card)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }
            }
        }
    }
}
