import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.Material.impl
import Zavrik.Hub
import Zavrik.Kit

// One line of the budget page's recent list: icon, title, folio and note, amount. A tap,
// Enter or Space opens the transaction.
T.AbstractButton {
    id: tile

    property string glyph
    property string title
    property string subtitle
    property string amount
    property color amountColor: HubTheme.foreground

    signal activated()

    implicitHeight: Math.max(48, content.implicitHeight + 16)
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + amount
    onClicked: tile.activated()

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusMark {
        radius: 10
        outset: 0
    }

    background: Rectangle {
        radius: 10
        color: "transparent"

        Ripple {
            anchors.fill: parent
            clipRadius: 10
            pressed: tile.pressed
            anchor: tile
            active: tile.down || tile.hovered
            color: Qt.rgba(HubTheme.foreground.r, HubTheme.foreground.g, HubTheme.foreground.b, 0.08)
        }
    }

    contentItem: RowLayout {
        id: content
        spacing: 8

        Text {
            Layout.preferredWidth: 28
            Layout.leftMargin: 4
            horizontalAlignment: Text.AlignHCenter
            text: tile.glyph
            textFormat: Text.PlainText
            font: PageKit.font(HubTheme.fontFamilies, 16, Font.Normal)
            color: HubTheme.foreground
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                objectName: tile.objectName + ".title"
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: HubTheme.bodyMedium
                color: HubTheme.foreground
            }
            Text {
                objectName: tile.objectName + ".subtitle"
                Layout.fillWidth: true
                visible: text.length > 0
                text: tile.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: PageKit.font(HubTheme.fontFamilies, 12.5, Font.Normal)
                color: HubTheme.mutedForeground
            }
        }
        Text {
            objectName: tile.objectName + ".amount"
            Layout.rightMargin: 8
            text: tile.amount
            textFormat: Text.PlainText
            font: PageKit.font(HubTheme.fontFamilies, 14, Font.DemiBold)
            color: tile.amountColor
        }
    }
}
