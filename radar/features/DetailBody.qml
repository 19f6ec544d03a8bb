import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar

// The blocks of one advisory, each only when it has something to show.
ColumnLayout {
    id: body

    required property var m
    required property var d

    // A control inside took the focus and should be scrolled into view.
    signal revealed(Item item)

    spacing: 8

    component Block: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: RadarTheme.foreground
    }

    component LinkRow: RadarRow {
        required property var modelData
        required property int index
        // A link that cannot be opened only shows.
        enabled: modelData.openable
        trailingIcon: modelData.openable ? "open-in-new" : ""
        onClicked: body.m.openLink(modelData.url)
        onActiveFocusChanged: if (activeFocus) body.revealed(this)
    }

    Text {
        objectName: "detail-offline"
        visible: body.m.offline
        text: "Offline: showing the saved summary."
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: RadarTheme.muted
    }

    Flow {
        objectName: "detail-labels"
        Layout.fillWidth: true
        spacing: 6

        SeverityTag {
            level: body.d.level
            label: body.d.levelLabel
        }
        QuietLabel {
            objectName: "detail-unconfirmed"
            visible: body.d.unconfirmed
            text: "Unconfirmed"
            tint: RadarTheme.headsUp
        }
        QuietLabel {
            objectName: "detail-kev"
            visible: body.d.kev
            text: "Known exploited"
            tint: RadarTheme.critical
        }
        QuietLabel {
            objectName: "detail-status"
            text: body.d.status
        }
        ChangeLabel {
            visible: body.d.change >= 0
            change: Math.max(0, body.d.change)
            label: body.d.changeLabel || ""
            when: body.d.changeTime || ""
        }
    }

    Block {
        objectName: "detail-title"
        text: body.d.title
        font.pixelSize: 22
        font.weight: Font.ExtraBold
    }
    Block {
        objectName: "detail-summary"
        visible: text.length > 0
        text: body.d.summary
        font.pixelSize: 14
    }

    SectionHeading {
        visible: body.d.hasAi
        text: "In plain words"
    }
    RadarCard {
        objectName: "detail-ai"
        visible: body.d.hasAi
        Layout.fillWidth: true
        padding: 14

        Repeater {
            model: body.d.hasAi ? [["What happened", body.d.aiWhat], ["Am I affected?", body.d.aiAffected],
                                   ["What to do", body.d.aiToDo]].filter(pair => pair[1].length > 0) : []
            delegate: ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                spacing: 2
                Block {
                    text: modelData[0]
                    font.bold: true
                }
                Block {
                    text: modelData[1]
                }
            }
        }
        Block {
            text: "Written by AI. Check the sources before acting."
            font.pixelSize: 12
            color: RadarTheme.muted
        }
    }

    SectionHeading {
        visible: body.d.fix.length > 0
        text: "Fix"
    }
    RadarCard {
        visible: body.d.fix.length > 0
        Layout.fillWidth: true
        padding: 6

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            spacing: 12

            RadarIcon {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: "settings"
                color: RadarTheme.ok
            }
            TextEdit {
                objectName: "detail-fix"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                activeFocusOnPress: false
                text: body.d.fix
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: RadarTheme.foreground
            }
            ToolButton {
                objectName: "detail-copy"
                focusPolicy: Qt.StrongFocus
                Accessible.name: "Copy"
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: "Copy"
                contentItem: RadarIcon {
                    implicitWidth: 20
                    implicitHeight: 20
                    name: "checklist"
                    color: RadarTheme.muted
                }
                onClicked: body.m.copyFix()
                onActiveFocusChanged: if (activeFocus) body.revealed(this)
            }
        }
    }

    SectionHeading {
        visible: body.d.assets.length > 0
        text: "Affected"
    }
    RadarCard {
        visible: body.d.assets.length > 0
        Layout.fillWidth: true

        Repeater {
            model: body.d.assets
            delegate: RadarInfoRow {
                required property var modelData
                required property int index
                objectName: "asset-" + index
                leadingIcon: "computer"
                text: modelData.name
                subtitle: modelData.line
            }
        }
    }

    SectionHeading {
        visible: body.d.scores.length > 0
        text: "Scores"
    }
    Flow {
        objectName: "detail-scores"
        visible: body.d.scores.length > 0
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            model: body.d.scores
            delegate: Rectangle {
                required property string modelData
                required property int index
                objectName: "score-" + index
                implicitWidth: chip.implicitWidth + 20
                implicitHeight: chip.implicitHeight + 10
                radius: 8
                color: RadarTheme.surface
                border.width: 1
                border.color: RadarTheme.line
                Text {
                    id: chip
                    anchors.centerIn: parent
                    text: parent.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: RadarTheme.foreground
                }
            }
        }
    }

    SectionHeading {
        visible: body.d.description.length > 0
        text: "Details"
    }
    TextEdit {
        objectName: "detail-description"
        visible: text.length > 0
        Layout.fillWidth: true
        readOnly: true
        selectByMouse: true
        activeFocusOnPress: false
        text: body.d.description
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font.pixelSize: 14
        color: RadarTheme.foreground
    }

    SectionHeading {
        visible: body.d.sources.length > 0
        text: "Sources"
    }
    RadarCard {
        visible: body.d.sources.length > 0
        Layout.fillWidth: true
        Repeater {
            model: body.d.sources
            delegate: LinkRow {
                objectName: "source-" + index
                leadingIcon: "shield"
                text: modelData.name
                subtitle: modelData.openable ? modelData.time : [modelData.time, modelData.url].filter(t => t.length > 0).join("  ")
            }
        }
    }

    SectionHeading {
        visible: body.d.news.length > 0
        text: "In the news"
    }
    RadarCard {
        visible: body.d.news.length > 0
        Layout.fillWidth: true
        Repeater {
            model: body.d.news
            delegate: LinkRow {
                objectName: "news-" + index
                leadingIcon: "sticky-note"
                text: modelData.title
                subtitle: modelData.openable ? modelData.subtitle : modelData.subtitle + "  " + modelData.url
            }
        }
    }

    SectionHeading {
        visible: body.d.references.length > 0
        text: "References"
    }
    RadarCard {
        visible: body.d.references.length > 0
        Layout.fillWidth: true
        Repeater {
            model: body.d.references
            delegate: LinkRow {
                objectName: "reference-" + index
                topPadding: 6
                bottomPadding: 6
                text: modelData.title
                subtitle: modelData.url
            }
        }
    }

    Text {
        objectName: "detail-first-seen"
        visible: text.length > 0
        Layout.topMargin: 8
        text: body.d.firstSeen
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: RadarTheme.muted
    }
}
