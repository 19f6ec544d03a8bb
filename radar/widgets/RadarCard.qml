import QtQuick
import QtQuick.Layouts
import Zavrik.Radar

// A rounded surface whose children stack top to bottom at its width.
Rectangle {
    id: card

    default property alias content: column.data
    property int padding: 0

    implicitHeight: column.implicitHeight + 2 * padding
    radius: 14
    color: RadarTheme.surface
    border.width: 1
    border.color: RadarTheme.line

    ColumnLayout {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: 0
    }
}
