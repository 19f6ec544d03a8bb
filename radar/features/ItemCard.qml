import QtQuick
import QtQuick.Layouts
import Zavrik.Radar

// The card of one advisory: level bar, labels, title, summary, affected assets, fix and
// the CVE / first-seen line. A tap anywhere opens it.
Rectangle {
    id: card

    required property var row
    property bool selected: false
    // Off inside a swipe wrapper, which takes the taps itself.
    property bool handlesTaps: true
    signal tapped()

    implicitHeight: content.implicitHeight + 28
    radius: 18
    color: RadarTheme.surface
    border.width: selected ? 1.5 : 1
    border.color: selected ? RadarTheme.primary : RadarTheme.line
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: row.title

    TapHandler {
        enabled: card.handlesTaps
        onTapped: card.tapped()
    }

    Rectangle {
        objectName: "card-level-bar"
        x: 0
        width: 4
        height: parent.height
        color: RadarTheme.levelColor(card.row.level)
    }

    ColumnLayout {
        id: content
        x: 14
        y: 14
        width: card.width - 14 - 16
        spacing: 0

        Flow {
            Layout.fillWidth: true
            spacing: 6

            SeverityTag {
                level: card.row.level
                label: card.row.levelLabel
            }
            QuietLabel {
                visible: card.row.unconfirmed
                text: "Unconfirmed"
                tint: RadarTheme.headsUp
            }
            QuietLabel {
                visible: card.row.kev
                text: "Exploited"
                tint: RadarTheme.critical
            }
            QuietLabel {
                visible: card.row.snoozedText.length > 0
                text: card.row.snoozedText
            }
            QuietLabel {
                visible: card.row.acknowledged
                text: "Acknowledged"
            }
            ChangeLabel {
                visible: card.row.change >= 0
                change: card.row.change
                label: card.row.changeLabel
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            spacing: 8

            UnreadDot {
                visible: card.row.unread
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 7
            }
            Text {
                objectName: "card-title"
                Layout.fillWidth: true
                text: card.row.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 16
                font.weight: card.row.unread ? Font.ExtraBold : Font.Bold
                lineHeight: 1.3
                color: RadarTheme.foreground
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: card.row.summary.length > 0
            text: card.row.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            lineHeight: 1.4
            color: RadarTheme.foreground
            opacity: 0.85
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            visible: card.row.affected.length > 0
            spacing: 8

            RadarIcon {
                objectName: "card-affected-icon"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: "server"
                color: RadarTheme.muted
            }
            Text {
                objectName: "card-affected"
                Layout.fillWidth: true
                text: card.row.affected
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: RadarTheme.muted
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: card.row.fix.length > 0
            spacing: 8

            RadarIcon {
                objectName: "card-fix-icon"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: "wrench"
                color: RadarTheme.ok
            }
            Text {
                objectName: "card-fix"
                Layout.fillWidth: true
                text: card.row.fix
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: RadarTheme.foreground
            }
        }

        Text {
            objectName: "card-meta"
            Layout.fillWidth: true
            Layout.topMargin: 10
            visible: card.row.meta.length > 0
            text: card.row.meta
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: RadarTheme.muted
        }
    }
}
