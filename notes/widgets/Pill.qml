import QtQuick
import Zavrik.Kit

// A small capsule with a label in `color` on the colour at 12 %.
Rectangle {
    id: pill
    property string label: ""
    // An icon of the kit's set before the label, when given.
    property string iconName: ""
    property color tone: NotesLook.muted
    implicitWidth: row.implicitWidth + 14
    implicitHeight: 20
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.iconName.length > 0
            name: pill.iconName
            size: 11
            color: pill.tone
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: pill.tone
        }
    }
}
