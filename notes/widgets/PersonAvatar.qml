import QtQuick

// A circle with a person's initials (made by the view-model).
Rectangle {
    id: avatar
    property string initials: "?"
    property int size: 22
    // The look's primary: the fixed violet is too dim on the dark surfaces.
    property color tone: NotesLook.primary
    width: size
    height: size
    radius: size / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.16)
    border.width: 1
    border.color: NotesLook.surface
    Text {
        anchors.centerIn: parent
        text: avatar.initials
        textFormat: Text.PlainText
        font.pixelSize: avatar.size * 0.38
        font.weight: Font.ExtraBold
        color: avatar.tone
    }
}
