import QtQuick
import Zavrik.Notes

// Up to three overlapping avatars and "+n" for the others.
Row {
    id: strip
    property var names: []
    property int size: 20
    readonly property int shown: Math.min(names.length, 3)
    visible: names.length > 0
    spacing: 4

    Item {
        width: strip.shown > 0 ? (strip.shown - 1) * 0.65 * strip.size + strip.size : 0
        height: strip.size
        Repeater {
            model: strip.shown
            delegate: PersonAvatar {
                required property int index
                x: 0.65 * strip.size * index
                size: strip.size
                objectName: "participant-" + index
                initials: PersonInitials.of(String(strip.names[index]))
            }
        }
    }
    Text {
        visible: strip.names.length > strip.shown
        anchors.verticalCenter: parent.verticalCenter
        text: "+" + (strip.names.length - strip.shown)
        font.pixelSize: 11
        font.bold: true
        color: NotesLook.muted
    }
}
