import QtQuick
import QtQuick.Controls
import Zavrik.Budget
import Zavrik.Kit

// The title bars' sync button: the sync state as an icon (a ring while syncing), its
// wording as the tooltip, the number of waiting changes as a badge; a tap syncs now.
AbstractButton {
    id: button

    required property BudgetAppModel app
    required property BudgetTheme theme
    readonly property alias model: look

    objectName: "sync-status"
    implicitWidth: 40
    implicitHeight: 40
    enabled: look.enabled
    focusPolicy: Qt.StrongFocus
    Accessible.name: look.tooltip
    ToolTip.visible: hovered
    ToolTip.text: look.tooltip
    onClicked: look.syncNow()

    SyncButtonModel {
        id: look
        app: button.app
    }

    background: Rectangle {
        radius: width / 2
        color: button.theme.surface
        FocusMark {
            control: button
            radius: width / 2
        }
    }
    contentItem: Item {
        BusyIndicator {
            anchors.centerIn: parent
            width: 24
            height: 24
            running: look.icon === "progress"
            visible: running
        }
        BudgetIcon {
            objectName: "sync-status-icon"
            anchors.centerIn: parent
            width: 20
            height: 20
            visible: look.icon !== "progress"
            name: look.icon !== "progress" ? look.icon : ""
            color: look.colour === "error" ? (button.theme.look ? button.theme.look.error : button.theme.expense)
                 : look.colour === "primary" ? button.theme.primary
                 : button.theme.look ? button.theme.look.muted : button.theme.foreground
        }
        Rectangle {
            objectName: "sync-status-badge"
            visible: look.badge > 0
            anchors.right: parent.right
            anchors.top: parent.top
            width: Math.max(16, badgeText.implicitWidth + 6)
            height: 16
            radius: 8
            color: button.theme.primary
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: look.badge
                font.pixelSize: 10
                font.bold: true
                color: button.theme.onPrimary
            }
        }
    }
}
