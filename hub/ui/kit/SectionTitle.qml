import QtQuick
import Zavrik.Hub

// A small heading over a group of rows, always in capitals, spanning the row.
Item {
    id: root

    property string text

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: root.objectName.length > 0 ? root.objectName + ".text" : ""
        width: root.width
        topPadding: 4
        bottomPadding: 10
        text: root.text.toUpperCase()
        textFormat: Text.PlainText
        font: PageKit.font(HubTheme.fontFamilies, 11.5, Font.DemiBold, 0.8)
        color: HubTheme.mutedForeground
        elide: Text.ElideRight
    }
}
