import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// One note of the list with its swipes: towards the end past 0.3 of the width pins or
// unpins and springs back; towards the start past 0.4 archives. Read-only notes do not
// move. Enter or Space opens the note; the menu key, Shift+F10 or a right click offer the
// same pin and archive as the swipes.
FocusScope {
    id: tile
    // The row's roles (ulid, title, titleMuted, when, preview, checklist, faces,
    // sharedLabel, unsynced, pinned, archived, canEdit, tint, selected).
    required property var note
    signal open()
    signal pin()
    signal archive()

    objectName: "swipe-" + note.ulid
    implicitHeight: 84
    activeFocusOnTab: true
    Keys.onReturnPressed: open()
    Keys.onEnterPressed: open()
    Keys.onSpacePressed: open()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            tile.openMenu(16, tile.height / 2);
            event.accepted = true;
        }
    }

    function openMenu(x, y) {
        if (tile.note.canEdit)
            menu.popup(tile, x, y);
    }

    Menu {
        id: menu
        objectName: "note-menu-" + tile.note.ulid
        MenuItem {
            objectName: "note-pin-" + tile.note.ulid
            text: tile.note.pinned ? "Unpin" : "Pin"
            onTriggered: tile.pin()
        }
        MenuItem {
            objectName: "note-archive-" + tile.note.ulid
            text: tile.note.archived ? "Unarchive" : "Archive"
            onTriggered: tile.archive()
        }
    }

    // Backgrounds uncovered by the swipe.
    Rectangle {
        anchors.fill: parent
        visible: content.x > 0
        color: NotesLook.warning
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: tile.note.pinned ? "Unpin" : "Pin"
            color: "white"
            font.bold: true
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: content.x < 0
        color: NotesLook.violet
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: tile.note.archived ? "Unarchive" : "Archive"
            color: "white"
            font.bold: true
        }
    }

    Rectangle {
        id: content
        objectName: "note-card-" + tile.note.ulid
        width: parent.width
        height: parent.height
        color: tile.note.selected ? Qt.rgba(NotesLook.primary.r, NotesLook.primary.g, NotesLook.primary.b, 0.1)
                                  : NotesLook.background
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on x {
            id: spring
            enabled: !drag.drag.active
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
        FocusMark {
            control: tile
            outset: 0
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 3
            RowLayout {
                spacing: 6
                Rectangle {
                    visible: tile.note.tint.a > 0
                    width: 9
                    height: 9
                    radius: 4.5
                    color: tile.note.tint
                }
                Text {
                    objectName: "note-title-" + tile.note.ulid
                    Layout.fillWidth: true
                    text: tile.note.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.bold: true
                    color: tile.note.titleMuted ? NotesLook.muted : NotesLook.foreground
                }
                KitIcon {
                    visible: tile.note.pinned
                    name: "pin-filled"
                    color: NotesLook.warning
                }
            }
            RowLayout {
                spacing: 6
                Text {
                    text: tile.note.when
                    color: NotesLook.muted
                    font.pixelSize: 13
                }
                Text {
                    Layout.fillWidth: true
                    text: tile.note.preview
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: NotesLook.muted
                    font.pixelSize: 13
                }
            }
            RowLayout {
                visible: tile.note.checklist.length > 0 || tile.note.faces.length > 0 || tile.note.sharedLabel.length > 0
                         || tile.note.unsynced
                spacing: 6
                Pill {
                    visible: tile.note.checklist.length > 0
                    iconName: "check"
                    label: tile.note.checklist
                }
                ParticipantsStrip {
                    names: tile.note.faces
                    size: 20
                }
                Pill {
                    visible: tile.note.sharedLabel.length > 0
                    label: tile.note.sharedLabel
                }
                KitIcon {
                    visible: tile.note.unsynced
                    name: "cloud-upload"
                    color: NotesLook.muted
                    size: 12
                }
            }
        }

        MouseArea {
            id: drag
            objectName: "dismiss-" + tile.note.ulid
            anchors.fill: parent
            drag.target: tile.note.canEdit ? content : null
            drag.axis: Drag.XAxis
            drag.minimumX: -tile.width
            drag.maximumX: tile.width
            drag.threshold: 8
            onClicked: {
                tile.forceActiveFocus();
                tile.open();
            }
            onReleased: {
                if (!tile.note.canEdit)
                    return;
                const moved = content.x / tile.width;
                if (moved <= -0.4) {
                    content.x = -tile.width;
                    tile.archive();
                } else {
                    if (moved >= 0.3)
                        tile.pin();
                    content.x = 0;
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: mouse => {
                tile.forceActiveFocus();
                tile.openMenu(mouse.x, mouse.y);
            }
        }
    }
}
