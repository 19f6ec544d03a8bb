import QtQuick
import Zavrik.Budget

// A person's round avatar: the first letter of the name on a light wash of the person's
// colour; a name always gets the same colour.
Rectangle {
    id: avatar

    property string name
    property real size: 32
    readonly property color tint: SharedLook.avatarColor(name)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    radius: size / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.16)

    Text {
        objectName: "member-avatar-letter"
        anchors.centerIn: parent
        text: SharedLook.avatarLetter(avatar.name)
        textFormat: Text.PlainText
        font.pixelSize: Math.max(1, 0.42 * avatar.size)
        font.bold: true
        color: avatar.tint
    }
}
