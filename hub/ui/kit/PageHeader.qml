import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// The heading of a page: the title, an optional subtitle below it and an optional action
// button at the end, all sitting on the row's bottom edge.
Item {
    id: root

    property string title
    property string subtitle
    property Item action: null

    implicitWidth: 32 + row.implicitWidth + 32
    implicitHeight: 28 + row.implicitHeight + 16

    onActionChanged: {
        if (action)
            action.parent = actionSlot;
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        anchors.topMargin: 28
        anchors.bottomMargin: 16
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom | Qt.AlignLeft
            spacing: 0

            Text {
                objectName: root.objectName.length > 0 ? root.objectName + ".title" : ""
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                font: HubTheme.headlineMedium
                color: HubTheme.foreground
                wrapMode: Text.Wrap
            }

            Text {
                objectName: root.objectName.length > 0 ? root.objectName + ".subtitle" : ""
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: root.subtitle.length > 0
                text: root.subtitle
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.mutedForeground
                wrapMode: Text.Wrap
            }
        }

        Item {
            id: actionSlot
            Layout.alignment: Qt.AlignBottom
            visible: root.action !== null
            implicitWidth: root.action ? root.action.implicitWidth : 0
            implicitHeight: root.action ? root.action.implicitHeight : 0
        }
    }
}
