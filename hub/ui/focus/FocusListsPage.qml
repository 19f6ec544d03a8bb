import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub

// The Blocklists page: the account's block lists as cards that open to show their sites;
// presets from the local service. A card stays (open, with its field text) while lists
// change around it.
Item {
    id: page
    objectName: "focus.listsPage"

    FocusListsModel {
        id: lists
        objectName: "focus.listsModel"
        hub: Hub
    }

    property Component presetsSheet: Component {
        ColumnLayout {
            objectName: "focus.presetsSheet"
            spacing: 4

            Text {
                objectName: "focus.presets.note"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.bottomMargin: 8
                text: "Each preset is added as a new block list you can change."
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.mutedForeground
                wrapMode: Text.Wrap
            }

            Repeater {
                model: lists.presets

                delegate: ItemDelegate {
                    id: presetRow
                    required property var modelData
                    objectName: "focus.preset." + modelData.key
                    Layout.fillWidth: true
                    leftPadding: 24
                    rightPadding: 24
                    Accessible.name: modelData.name
                    onClicked: PageKit.closeSheet(presetRow, modelData.key)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    contentItem: RowLayout {
                        spacing: 14

                        HubIcon {
                            name: "playlist-add"
                            size: 20
                            color: HubTheme.mutedForeground
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Text {
                                objectName: "focus.preset." + presetRow.modelData.key + ".name"
                                Layout.fillWidth: true
                                text: presetRow.modelData.name
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: HubTheme.foreground
                                elide: Text.ElideRight
                            }

                            Text {
                                objectName: "focus.preset." + presetRow.modelData.key + ".count"
                                text: presetRow.modelData.count
                                textFormat: Text.PlainText
                                font: HubTheme.bodySmall
                                color: HubTheme.mutedForeground
                            }
                        }
                    }
                }
            }

            Item {
                Layout.fillHeight: true
            }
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
                    objectName: "focus.listsTitle"
                    Layout.fillWidth: true
                    text: "Block lists"
                    textFormat: Text.PlainText
                    font: HubTheme.titleLarge
                    color: HubTheme.foreground
                    elide: Text.ElideRight
                }

                TextButton {
                    objectName: "focus.presets"
                    visible: lists.presetsShown
                    iconName: "sparkles"
                    text: "Presets"
                    onClicked: lists.showPresets(page, page.presetsSheet)
                }

                FilledButton {
                    id: newList
                    objectName: "focus.newList"
                    text: "New list"
                    onClicked: lists.newList(page)

                    contentItem: Row {
                        spacing: 8

                        HubIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "add"
                            size: 18
                            color: HubTheme.primaryForeground
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: newList.text
                            textFormat: Text.PlainText
                            font: newList.font
                            color: HubTheme.primaryForeground
                        }
                    }
                }
            }

            GlassCard {
                objectName: "focus.listsEmpty"
                Layout.fillWidth: true
                visible: lists.count === 0

                Text {
                    objectName: "focus.listsEmpty.text"
                    text: lists.emptyText
                    textFormat: Text.PlainText
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                    wrapMode: Text.Wrap
                }
            }

            Repeater {
                model: lists

                delegate: FocusListCard {
                    Layout.fillWidth: true
                    pageItem: page
                    listsModel: lists
                }
            }
        }
    }
}
