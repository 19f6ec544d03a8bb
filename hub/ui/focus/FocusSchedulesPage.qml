import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub

// The Schedules page: each schedule with its days, times, lists and a switch; a tap opens
// the side-sheet editor. A schedule whose strict session runs is locked.
Item {
    id: page
    objectName: "focus.schedulesPage"

    FocusSchedulesModel {
        id: schedules
        objectName: "focus.schedulesModel"
        hub: Hub
    }

    property Component editorSheet: Component {
        ScheduleEditor {
            editor: schedules.editor
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 56
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: Math.max(32, (scroller.width - width) / 2)
            y: 28
            width: Math.min(720, scroller.width - 64)
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                spacing: 8

                Text {
                    objectName: "focus.schedulesTitle"
                    Layout.fillWidth: true
                    text: "Schedules"
                    textFormat: Text.PlainText
                    font: HubTheme.titleLarge
                    color: HubTheme.foreground
                    elide: Text.ElideRight
                }

                FilledButton {
                    id: newSchedule
                    objectName: "focus.newSchedule"
                    text: "New schedule"
                    enabled: schedules.canCreate
                    onClicked: schedules.edit(page, "", page.editorSheet)

                    contentItem: Row {
                        spacing: 8
                        opacity: newSchedule.enabled ? 1 : 0.6

                        HubIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "add"
                            size: 18
                            color: HubTheme.primaryForeground
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: newSchedule.text
                            textFormat: Text.PlainText
                            font: newSchedule.font
                            color: HubTheme.primaryForeground
                        }
                    }
                }
            }

            GlassCard {
                objectName: "focus.schedulesEmpty"
                Layout.fillWidth: true
                visible: schedules.count === 0

                Text {
                    objectName: "focus.schedulesEmpty.text"
                    text: schedules.emptyText
                    textFormat: Text.PlainText
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                    wrapMode: Text.Wrap
                }
            }

            GlassCard {
                objectName: "focus.scheduleList"
                Layout.fillWidth: true
                visible: schedules.count > 0
                padding: 0
                topPadding: 6
                bottomPadding: 6

                ColumnLayout {
                    spacing: 0

                    Repeater {
                        model: schedules

                        delegate: ItemDelegate {
                            id: row

                            required property string scheduleId
                            required property string name
                            required property string line
                            required property bool switchedOn
                            required property bool locked
                            required property bool switchable

                            objectName: "focus.schedule." + scheduleId
                            Layout.fillWidth: true
                            leftPadding: 20
                            rightPadding: 16
                            topPadding: 10
                            bottomPadding: 10
                            Accessible.name: name
                            // A delegate is no Tab stop by default; the row opens its editor.
                            focusPolicy: Qt.StrongFocus
                            onClicked: schedules.open(page, scheduleId, page.editorSheet)
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()

                            contentItem: RowLayout {
                                spacing: 12

                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2

                                    RowLayout {
                                        Layout.fillWidth: true
                                        spacing: 8

                                        Text {
                                            objectName: "focus.schedule." + row.scheduleId + ".name"
                                            // Whole pixels: a fractional width elides a text that fits.
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: Math.ceil(implicitWidth)
                                            Layout.maximumWidth: Math.ceil(implicitWidth)
                                            text: row.name
                                            textFormat: Text.PlainText
                                            font: PageKit.font(HubTheme.fontFamilies, 15, Font.Medium)
                                            color: HubTheme.foreground
                                            elide: Text.ElideRight
                                        }

                                        StrictLock {
                                            objectName: "focus.scheduleLock." + row.scheduleId
                                            visible: row.locked
                                            message: "Its strict session is running. You can change it when it ends."
                                        }

                                        Item {
                                            Layout.fillWidth: true
                                        }
                                    }

                                    Text {
                                        objectName: "focus.schedule." + row.scheduleId + ".line"
                                        Layout.fillWidth: true
                                        text: row.line
                                        textFormat: Text.PlainText
                                        font: HubTheme.bodySmall
                                        color: HubTheme.mutedForeground
                                        elide: Text.ElideRight
                                    }
                                }

                                // Shows the stored flag; a press asks for the other one.
                                FocusSwitch {
                                    objectName: "focus.schedule." + row.scheduleId + ".switch"
                                    checkable: false
                                    checked: row.switchedOn
                                    enabled: row.switchable
                                    Accessible.name: row.name
                                    onClicked: schedules.toggle(page, row.scheduleId, !checked)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
