import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub
import Zavrik.Kit

// One task: its check box, its title (struck through when done) and its due day, red when
// late. A tap opens the edit sheet on lists the user may edit. The row itself takes the
// focus: Enter opens the sheet, Space ticks, Delete asks first, Up and Down go to the
// next row.
Rectangle {
    id: row

    required property TaskPaneModel pane
    required property string ulid
    required property string title
    required property bool done
    required property string due
    required property bool overdue

    // Marks rows for Up and Down, which skip what lies between them.
    readonly property bool taskRow: true

    signal edit(string ulid)

    function step(forward) {
        let next = row.nextItemInFocusChain(forward);
        for (let i = 0; next && next !== row && i < 4; ++i) {
            if (next.taskRow === true) {
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
                return;
            }
            next = next.nextItemInFocusChain(forward);
        }
    }

    objectName: "task." + ulid
    implicitHeight: 44
    radius: 10
    color: tap.containsMouse && row.pane.canEdit
           ? Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.05) : "transparent"
    activeFocusOnTab: true

    FocusMark {
        radius: 10
        outset: 0
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: row.title

    Keys.onReturnPressed: if (row.pane.canEdit) row.edit(row.ulid)
    Keys.onEnterPressed: if (row.pane.canEdit) row.edit(row.ulid)
    Keys.onSpacePressed: if (row.pane.canTick) row.pane.setDone(row.ulid, !row.done)
    Keys.onDeletePressed: row.pane.askDelete(row.ulid, row)
    Keys.onUpPressed: row.step(false)
    Keys.onDownPressed: row.step(true)

    MouseArea {
        id: tap
        anchors.fill: parent
        hoverEnabled: true
        enabled: row.pane.canEdit
        cursorShape: row.pane.canEdit ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.edit(row.ulid)
    }

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 12
        spacing: 4

        CheckBox {
            objectName: "task." + row.ulid + ".box"
            checked: row.done
            enabled: row.pane.canTick
            // The row takes the focus and ticks with Space: one stop per task.
            focusPolicy: Qt.NoFocus
            onToggled: row.pane.setDone(row.ulid, checked)
        }
        Text {
            objectName: "task." + row.ulid + ".title"
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            font.family: HubTheme.bodyMedium.family
            font.pixelSize: HubTheme.bodyMedium.pixelSize
            font.strikeout: row.done
            color: row.done ? HubTheme.mutedForeground : HubTheme.foreground
            elide: Text.ElideRight
        }
        Text {
            objectName: "task." + row.ulid + ".due"
            visible: row.due.length > 0
            text: row.due
            textFormat: Text.PlainText
            font: PageKit.font(HubTheme.fontFamilies, 12.5, Font.Normal)
            color: row.overdue ? HubTheme.destructive : HubTheme.mutedForeground
        }
    }
}
