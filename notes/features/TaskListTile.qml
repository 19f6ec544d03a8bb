import QtQuick
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// One task list: its icon in its tint (a group for each-person lists), the title, the
// progress line, the people it is shared with, the open count and a chevron.
FocusScope {
    id: tile
    // The row's roles (ulid, title, tint, perUser, meta, openCount, faces, selected).
    required property var list
    signal open()

    objectName: "list-card-" + list.ulid
    implicitHeight: 64
    activeFocusOnTab: true
    Keys.onReturnPressed: open()
    Keys.onEnterPressed: open()
    Keys.onSpacePressed: open()

    Rectangle {
        anchors.fill: parent
        color: tile.list.selected ? Qt.rgba(NotesLook.primary.r, NotesLook.primary.g, NotesLook.primary.b, 0.1)
                                  : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
        radius: 8
    }
    FocusMark {
        outset: 0
        radius: 8
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            tile.forceActiveFocus();
            tile.open();
        }
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 14
        Rectangle {
            width: 36
            height: 36
            radius: 18
            color: tile.list.tint
            KitIcon {
                anchors.centerIn: parent
                name: tile.list.perUser ? "people" : "list"
                size: 16
                color: "white"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.list.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: NotesLook.foreground
            }
            Text {
                objectName: "list-meta-" + tile.list.ulid
                Layout.fillWidth: true
                text: tile.list.meta
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: NotesLook.muted
            }
        }
        ParticipantsStrip {
            names: tile.list.faces
            size: 20
        }
        Text {
            objectName: "list-open-" + tile.list.ulid
            visible: tile.list.openCount > 0
            text: tile.list.openCount
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: NotesLook.muted
        }
        KitIcon {
            name: "chevron-right"
            color: NotesLook.muted
            opacity: 0.7
            size: 20
        }
    }
}
