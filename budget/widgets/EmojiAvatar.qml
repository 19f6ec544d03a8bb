import QtQuick

// An emoji on a rounded square tinted lightly with its colour.
Rectangle {
    id: avatar

    property string emoji
    property color tint: "#7B8794"
    property real size: 40

    width: size
    height: size
    radius: 0.3 * size
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)

    Text {
        anchors.centerIn: parent
        text: avatar.emoji
        textFormat: Text.PlainText
        font.pixelSize: 0.48 * avatar.size
        font.family: "Noto Color Emoji"
    }
}
