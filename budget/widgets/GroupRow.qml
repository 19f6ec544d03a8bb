import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// One row of a grouped card: leading, title (and subtitle), value, trailing and chevron.
// Only a `tappable` row is a button (Tab reaches it, Enter or Space taps it); any other is
// plain text beside the controls it holds.
Control {
    id: row

    required property BudgetTheme theme
    property string title
    property string subtitle
    property string value
    property bool chevron: false
    property bool destructive: false
    property bool tappable: false
    property Component leading: null
    property Component trailing: null
    readonly property bool down: press.down

    signal clicked

    Layout.fillWidth: true
    implicitHeight: Math.max(50, body.implicitHeight + 16)
    Accessible.name: title

    background: AbstractButton {
        id: press
        // Named after its row, so a walk over the screen tells the rows' buttons apart.
        objectName: row.objectName ? row.objectName + "-press" : ""
        visible: row.tappable
        enabled: row.tappable
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: row.title
        onClicked: row.clicked()
        background: Rectangle {
            color: press.down || press.hovered
                   ? Qt.rgba(row.theme.muted.r, row.theme.muted.g, row.theme.muted.b, 0.10) : "transparent"
            FocusMark {
                control: press
                outset: 0
            }
        }
    }
    contentItem: RowLayout {
        id: body
        spacing: 12
        Loader {
            active: row.leading !== null
            visible: active
            sourceComponent: row.leading
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                color: row.destructive ? row.theme.expense : row.theme.foreground
            }
            Text {
                objectName: "group-row-subtitle"
                Layout.fillWidth: true
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: row.theme.muted
            }
        }
        Text {
            visible: row.value.length > 0
            text: row.value
            textFormat: Text.PlainText
            color: row.theme.muted
        }
        Loader {
            active: row.trailing !== null
            visible: active
            // Room for a trailing control's focus mark inside the card's clip.
            Layout.rightMargin: 4
            sourceComponent: row.trailing
        }
        BudgetIcon {
            visible: row.chevron
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: "chevron-right"
            color: row.theme.muted
        }
    }
}
