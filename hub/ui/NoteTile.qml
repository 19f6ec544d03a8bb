import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// One note of the list: its heading, a preview under a title, and the time of its last
// change; the selected tile sits on "accent", the others on the note's tint.
GlassCard {
    id: tile

    required property string ulid
    required property string heading
    required property string preview
    required property string time
    required property bool pinned
    required property bool shared
    required property string noteColor
    property bool selected: false

    signal open()

    objectName: "note.tile." + ulid
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    color: selected ? HubTheme.accent : (HubTheme.tints[noteColor] !== undefined ? HubTheme.tints[noteColor] : HubTheme.card)
    tapAction: () => tile.open()

    ColumnLayout {
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            Text {
                objectName: "note.tile." + tile.ulid + ".heading"
                Layout.fillWidth: true
                text: tile.heading
                textFormat: Text.PlainText
                font.family: HubTheme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: HubTheme.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            HubIcon {
                visible: tile.pinned
                name: "pin-filled"
                size: 14
                color: HubTheme.mutedForeground
            }
            HubIcon {
                Layout.leftMargin: 4
                visible: tile.shared
                name: "people"
                size: 15
                color: HubTheme.mutedForeground
            }
        }
        Text {
            objectName: "note.tile." + tile.ulid + ".preview"
            Layout.fillWidth: true
            visible: tile.preview.length > 0
            text: tile.preview
            textFormat: Text.PlainText
            font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
            color: HubTheme.mutedForeground
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
        }
        Text {
            Layout.fillWidth: true
            text: tile.time
            textFormat: Text.PlainText
            font: PageKit.font(HubTheme.fontFamilies, 11.5, Font.Normal)
            color: HubTheme.mutedForeground
        }
    }
}
