import QtQuick
import QtQuick.Layouts
import Zavrik.Radar

// What a row of a card shows: a leading icon or mark, a title, an optional second line and
// a trailing icon or text, read from `source` (a RadarRow or a RadarInfoRow).
RowLayout {
    id: body
    required property Item source
    spacing: 12

    RadarIcon {
        visible: body.source.leadingIcon.length > 0
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        name: body.source.leadingIcon
        color: body.source.iconColor
    }
    Rectangle {
        visible: body.source.mark.a > 0
        Layout.preferredWidth: 10
        Layout.preferredHeight: 10
        radius: 5
        color: body.source.mark
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        Text {
            objectName: body.source.objectName.length > 0 ? body.source.objectName + "-title" : ""
            Layout.fillWidth: true
            text: body.source.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: RadarTheme.foreground
        }
        Text {
            objectName: body.source.objectName.length > 0 ? body.source.objectName + "-subtitle" : ""
            visible: body.source.subtitle.length > 0
            Layout.fillWidth: true
            text: body.source.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: body.source.subtitleLines
            elide: Text.ElideRight
            font.pixelSize: 12
            color: RadarTheme.muted
        }
    }
    Text {
        objectName: body.source.objectName.length > 0 ? body.source.objectName + "-trailing" : ""
        visible: body.source.trailingText.length > 0
        text: body.source.trailingText
        textFormat: Text.PlainText
        font.pixelSize: body.source.trailingBold ? 12 : 14
        font.weight: body.source.trailingBold ? Font.DemiBold : Font.Normal
        color: body.source.trailingColor
    }
    RadarIcon {
        visible: body.source.trailingIcon.length > 0
        Layout.preferredWidth: 18
        Layout.preferredHeight: 18
        name: body.source.trailingIcon
        color: RadarTheme.muted
    }
}
