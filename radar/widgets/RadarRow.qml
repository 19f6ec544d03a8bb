import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// One row of a card: a leading icon or mark, a title, an optional second line and a
// trailing icon or text. Rows that do something take the focus with Tab and answer Enter.
ItemDelegate {
    id: row

    property string leadingIcon
    property color iconColor: RadarTheme.muted
    property string subtitle
    property int subtitleLines: 1
    property string trailingIcon
    property string trailingText
    property color trailingColor: RadarTheme.muted
    property bool trailingBold: false
    property bool actionable: true
    // A small filled circle in this colour in place of the icon.
    property color mark: "transparent"

    Layout.fillWidth: true
    focusPolicy: actionable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: actionable
    enabled: true
    leftPadding: 16
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    Keys.onReturnPressed: if (actionable) clicked()
    Keys.onEnterPressed: if (actionable) clicked()

    background: Rectangle {
        color: row.actionable && (row.down || row.hovered) ? Qt.rgba(RadarTheme.foreground.r, RadarTheme.foreground.g,
                                                                    RadarTheme.foreground.b, 0.05) : "transparent"
        border.width: row.visualFocus ? 2 : 0
        border.color: RadarTheme.primary
        radius: 12
    }

    contentItem: RowLayout {
        spacing: 12

        RadarIcon {
            visible: row.leadingIcon.length > 0
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: row.leadingIcon
            color: row.iconColor
        }
        Rectangle {
            visible: row.mark.a > 0
            Layout.preferredWidth: 10
            Layout.preferredHeight: 10
            radius: 5
            color: row.mark
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                objectName: row.objectName.length > 0 ? row.objectName + "-title" : ""
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: RadarTheme.foreground
            }
            Text {
                objectName: row.objectName.length > 0 ? row.objectName + "-subtitle" : ""
                visible: row.subtitle.length > 0
                Layout.fillWidth: true
                text: row.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: row.subtitleLines
                elide: Text.ElideRight
                font.pixelSize: 12
                color: RadarTheme.muted
            }
        }
        Text {
            objectName: row.objectName.length > 0 ? row.objectName + "-trailing" : ""
            visible: row.trailingText.length > 0
            text: row.trailingText
            textFormat: Text.PlainText
            font.pixelSize: row.trailingBold ? 12 : 14
            font.weight: row.trailingBold ? Font.DemiBold : Font.Normal
            color: row.trailingColor
        }
        RadarIcon {
            visible: row.trailingIcon.length > 0
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            name: row.trailingIcon
            color: RadarTheme.muted
        }
    }
}
