import QtQuick
import Zavrik.Hub

// A placeholder for a page or list with nothing to show: centred, at most 380 wide, only
// as tall as its content, ending with the message unless an action button is given.
Item {
    id: root

    property string icon
    property string title
    property string message
    // An optional button, placed below the message.
    property Item action: null

    implicitWidth: 380
    implicitHeight: column.height

    onActionChanged: {
        if (action)
            action.parent = actionSlot;
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(380, root.width)
        spacing: 0

        Rectangle {
            objectName: root.objectName.length > 0 ? root.objectName + ".badge" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            radius: 28
            color: HubTheme.accent

            HubIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 26
                color: HubTheme.accentForeground
            }
        }

        Item {
            width: 1
            height: 16
        }

        Text {
            objectName: root.objectName.length > 0 ? root.objectName + ".title" : ""
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font: HubTheme.titleMedium
            color: HubTheme.foreground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 6
        }

        Text {
            id: messageText
            objectName: root.objectName.length > 0 ? root.objectName + ".message" : ""
            width: parent.width
            text: root.message
            textFormat: Text.PlainText
            font: HubTheme.bodyMedium
            color: HubTheme.mutedForeground
            lineHeight: 1.45
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Item {
            width: 1
            height: 18
            visible: root.action !== null
        }

        Item {
            id: actionSlot
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.action !== null
            width: root.action ? root.action.implicitWidth : 0
            height: root.action ? root.action.implicitHeight : 0
        }
    }
}
