import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub

// One task: its check box, its title (struck through when done) and its due day, red when
// late. A tap opens the edit sheet on lists the user may edit.
Rectangle {
    id: row

    required property TaskPaneModel pane
    required property string ulid
    required property string title
    required property bool done
    required property string due
    required property bool overdue

    signal edit(string ulid)

    objectName: "task." + ulid
    implicitHeight: 44
    radius: 10
    color: tap.containsMouse && row.pane.canEdit
           ? Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.05) : "transparent"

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
            activeFocusOnTab: true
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
