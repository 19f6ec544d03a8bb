import QtQuick

// A small capsule with a label in `color` on the colour at 12 %.
Rectangle {
    id: pill
    property string label: ""
    // A glyph before the label, when given.
    property string icon: ""
    property color tone: NotesLook.muted
    implicitWidth: text.implicitWidth + 14
    implicitHeight: 20
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
    Text {
        id: text
        anchors.centerIn: parent
        text: pill.icon.length > 0 ? pill.icon + " " + pill.label : pill.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: pill.tone
    }
}
