import QtQuick

// A rounded square in a colour holding a white glyph.
Rectangle {
    id: tile
    property string glyph: ""
    property color tone: NotesLook.accent
    property int size: 30
    width: size
    height: size
    radius: 0.27 * size
    color: tone
    Text {
        anchors.centerIn: parent
        text: tile.glyph
        font.pixelSize: Math.round(0.6 * tile.size)
        color: "white"
    }
}
