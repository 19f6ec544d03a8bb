import QtQuick
import Zavrik.Hub

// A filled button with an icon of the set before its label.
FilledButton {
    id: control

    required property string iconName

    contentItem: Row {
        spacing: 8

        HubIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            size: 18
            color: HubTheme.primaryForeground
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: HubTheme.primaryForeground
        }
    }
}
