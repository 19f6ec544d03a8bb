import QtQuick

// A small capsule with a label in `color` on the colour at 12 %.
Rectangle {
    id: pill
    property string label: ""
    property color tone: NotesLook.muted
    implicitWidth: text.implicitWidth + 14
    implicitHeight: 20
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    Text {
        id: text
        anchors.centerIn: parent
        text: pill.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: pill.tone
    }
}
