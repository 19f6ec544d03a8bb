import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// One task: the tick (for everyone or for the user, by the list's mode), the title,
// the meta line (danger colour while overdue), the priority flag, the upload mark and
// the assignees. Enter or a tap opens it; Space ticks it. A plain item, not a focus scope:
// a scope would hand Tab and Shift+Tab back to the tick it was left from, never the row.
Item {
    id: tile
    // The row's roles (ulid, title, done, checkEnabled, meta, alarming, hasReminder,
    // flag, dirty, assignees, tint).
    required property var task
    signal toggled(bool done)
    signal open()
    // Made anew for a task ticked from the keyboard: it takes the focus back (`focusTaken`).
    property bool takeFocus: false
    signal focusTaken()
    Component.onCompleted: {
        if (takeFocus) {
            // As Tab gives it: the row shows the mark.
            forceActiveFocus(Qt.TabFocusReason);
            focusTaken();
        }
    }

    objectName: "task-" + task.ulid
    implicitHeight: Math.max(52, column.implicitHeight + 20)
    activeFocusOnTab: true
    Keys.onReturnPressed: open()
    Keys.onEnterPressed: open()
    Keys.onSpacePressed: if (task.checkEnabled) toggled(!task.done)

    readonly property color tone: task.tint.a > 0 ? task.tint : NotesLook.primary
    readonly property color metaColour: task.alarming ? NotesLook.danger : NotesLook.muted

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
        spacing: 12

        RoundCheck {
            objectName: "task-check-" + tile.task.ulid
            size: 24
            value: tile.task.done
            interactive: tile.task.checkEnabled
            onToggled: v => tile.toggled(v)
        }
        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "task-title-" + tile.task.ulid
                Layout.fillWidth: true
                text: tile.task.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 16
                font.strikeout: tile.task.done
                color: tile.task.done ? NotesLook.muted : NotesLook.foreground
                Behavior on color { ColorAnimation { duration: 180 } }
            }
            RowLayout {
                visible: tile.task.meta.length > 0
                Layout.fillWidth: true
                spacing: 4
                KitIcon {
                    visible: tile.task.hasReminder
                    Layout.alignment: Qt.AlignTop
                    name: "alarm"
                    color: tile.metaColour
                    size: 11
                }
                Text {
                    objectName: "task-meta-" + tile.task.ulid
                    Layout.fillWidth: true
                    text: tile.task.meta
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: tile.metaColour
                }
            }
        }
        KitIcon {
            objectName: "task-flag-" + tile.task.ulid
            visible: tile.task.flag.length > 0
            name: "flag"
            color: tile.task.flag === "danger" ? NotesLook.danger
                 : tile.task.flag === "warning" ? NotesLook.warning : NotesLook.primary
            size: 16
        }
        KitIcon {
            visible: tile.task.dirty
            name: "cloud-upload"
            color: NotesLook.muted
            size: 16
        }
        ParticipantsStrip {
            names: tile.task.assignees
            size: 20
        }
    }
}
