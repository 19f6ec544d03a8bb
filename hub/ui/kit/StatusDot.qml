import QtQuick
import Zavrik.Hub

// A coloured dot and a label: only as wide as its content, the label cut with an
// ellipsis when the row gets less room.
Item {
    id: root

    property color color: HubTheme.primary
    property string label

    implicitWidth: 16 + labelText.implicitWidth
    implicitHeight: Math.max(8, labelText.implicitHeight)

    Rectangle {
        id: dot
        objectName: root.objectName.length > 0 ? root.objectName + ".dot" : ""
        width: 8
        height: 8
        radius: 4
        anchors.verticalCenter: parent.verticalCenter
        color: root.color
    }

    Text {
        id: labelText
        objectName: root.objectName.length > 0 ? root.objectName + ".label" : ""
        x: 16
        width: Math.max(0, root.width - x)
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        font: PageKit.font(HubTheme.fontFamilies, 12.5, Font.Normal)
        color: HubTheme.mutedForeground
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
