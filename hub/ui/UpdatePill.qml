import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// "Restart to update", only while an update is staged; otherwise it takes no room.
T.Button {
    id: pill
    objectName: "update.restart"

    UpdatePillModel {
        id: update
        hub: Hub
    }

    visible: update.ready
    implicitWidth: visible ? implicitContentWidth + leftPadding + rightPadding : 0
    implicitHeight: visible ? Math.max(HubTheme.buttonHeight, implicitContentHeight + topPadding + bottomPadding) : 0
    leftPadding: 16
    rightPadding: 18
    hoverEnabled: true
    text: "Restart to update"
    Accessible.name: text
    onClicked: update.install()

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Row {
        spacing: 8

        HubIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "update"
            size: 18
            color: HubTheme.onPrimaryContainer
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            textFormat: Text.PlainText
            font: PageKit.asTyped(HubTheme.filledButtonFont)
            color: HubTheme.onPrimaryContainer
        }
    }

    background: Rectangle {
        implicitHeight: HubTheme.buttonHeight
        radius: height / 2
        color: HubTheme.primaryContainer

        Ripple {
            anchors.fill: parent
            clipRadius: parent.radius
            pressed: pill.pressed
            anchor: pill
            active: pill.down || pill.hovered
            color: Qt.rgba(HubTheme.onPrimaryContainer.r, HubTheme.onPrimaryContainer.g,
                           HubTheme.onPrimaryContainer.b, 0.12)
        }
    }

    FocusMark {
        radius: height / 2
    }
}
