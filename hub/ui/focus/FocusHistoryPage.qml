import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// The History page: the most-blocked sites and the recent sessions the service keeps;
// without the service only why there is nothing.
Item {
    id: page
    objectName: "focus.historyPage"

    FocusHistoryModel {
        id: history
        objectName: "focus.historyModel"
        hub: Hub
    }

    EmptyState {
        objectName: "focus.historyAbsent"
        anchors.centerIn: parent
        width: Math.min(380, parent.width - 48)
        visible: history.view === "absent"
        icon: "focus-history"
        title: "History lives on your PC"
        message: "Zavrik Focus keeps a record of your sessions and the sites it blocked. Install it to see them here."
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        visible: history.view === "loaded"
        contentWidth: width
        contentHeight: column.implicitHeight + 56
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: Math.max(32, (scroller.width - width) / 2)
            y: 28
            width: Math.min(720, scroller.width - 64)
            spacing: 0

            Text {
                objectName: "focus.historyTitle"
                Layout.bottomMargin: 20
                text: "History"
                textFormat: Text.PlainText
                font: HubTheme.titleLarge
                color: HubTheme.foreground
            }

            SectionTitle {
                Layout.fillWidth: true
                visible: history.topBlocked.length > 0
                text: "Top blocked sites"
            }

            GlassCard {
                objectName: "focus.topBlocked"
                Layout.fillWidth: true
                Layout.bottomMargin: 24
                visible: history.topBlocked.length > 0

                Column {
                    spacing: 10

                    Repeater {
                        model: history.topBlocked

                        delegate: RowLayout {
                            id: siteRow
                            required property var modelData
                            required property int index
                            width: parent ? parent.width : 0
                            spacing: 14

                            Text {
                                objectName: "focus.topBlocked." + siteRow.index + ".domain"
                                Layout.preferredWidth: 180
                                text: siteRow.modelData.domain
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: HubTheme.foreground
                                elide: Text.ElideRight
                            }

                            Rectangle {
                                id: track
                                Layout.fillWidth: true
                                Layout.preferredHeight: 8
                                radius: 4
                                color: HubTheme.muted

                                Rectangle {
                                    objectName: "focus.topBlocked." + siteRow.index + ".bar"
                                    height: parent.height
                                    width: parent.width * siteRow.modelData.fraction
                                    radius: 4
                                    color: HubTheme.primary
                                }
                            }

                            Text {
                                Layout.preferredWidth: 56
                                horizontalAlignment: Text.AlignRight
                                text: siteRow.modelData.count
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: HubTheme.mutedForeground
                            }
                        }
                    }
                }
            }

            SectionTitle {
                Layout.fillWidth: true
                text: "Recent sessions"
            }

            GlassCard {
                Layout.fillWidth: true
                visible: history.sessions.length === 0

                Text {
                    objectName: "focus.historyEmpty"
                    text: "No sessions yet. Start one from Home."
                    textFormat: Text.PlainText
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                    wrapMode: Text.Wrap
                }
            }

            GlassCard {
                objectName: "focus.history"
                Layout.fillWidth: true
                visible: history.sessions.length > 0
                topPadding: 8
                bottomPadding: 8

                Column {
                    Repeater {
                        model: history.sessions

                        delegate: RowLayout {
                            id: sessionRow
                            required property var modelData
                            objectName: "focus.session." + modelData.id
                            width: parent ? parent.width : 0
                            height: 52
                            spacing: 14

                            HubIcon {
                                name: sessionRow.modelData.scheduled ? "repeat" : "timer"
                                size: 20
                                color: HubTheme.mutedForeground
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 1

                                Text {
                                    objectName: sessionRow.objectName + ".title"
                                    Layout.fillWidth: true
                                    text: sessionRow.modelData.title
                                    textFormat: Text.PlainText
                                    font: HubTheme.bodyMedium
                                    color: HubTheme.foreground
                                    elide: Text.ElideRight
                                }

                                Text {
                                    objectName: sessionRow.objectName + ".subtitle"
                                    Layout.fillWidth: true
                                    text: sessionRow.modelData.subtitle
                                    textFormat: Text.PlainText
                                    font: HubTheme.bodySmall
                                    color: HubTheme.mutedForeground
                                    elide: Text.ElideRight
                                }
                            }

                            Text {
                                objectName: sessionRow.objectName + ".length"
                                text: sessionRow.modelData.length
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: HubTheme.foreground
                            }

                            Text {
                                objectName: sessionRow.objectName + ".outcome"
                                Layout.preferredWidth: 104
                                horizontalAlignment: Text.AlignRight
                                text: sessionRow.modelData.outcome
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: sessionRow.modelData.running ? HubTheme.primary : HubTheme.mutedForeground
                            }
                        }
                    }
                }
            }
        }
    }
}
