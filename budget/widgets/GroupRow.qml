import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// One row of a grouped card: leading, title (and subtitle), value, trailing and chevron.
// Tapping does nothing unless `tappable`.
AbstractButton {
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

    Layout.fillWidth: true
    implicitHeight: Math.max(50, body.implicitHeight + 16)
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: tappable
    Accessible.name: title
    Keys.onReturnPressed: if (tappable) clicked()
    Keys.onEnterPressed: if (tappable) clicked()

    background: Rectangle {
        color: row.tappable && (row.down || row.hovered)
               ? Qt.rgba(row.theme.muted.r, row.theme.muted.g, row.theme.muted.b, 0.10) : "transparent"
        FocusMark {
            control: row
            outset: 0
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
