import QtQuick
import QtQuick.Layouts
import Zavrik.Hub

// The Focus home page: without the service the install card and the cloud summary; while
// focusing the running session; otherwise the quick start. The refresh error sits below.
Item {
    id: page
    objectName: "focus.homePage"

    FocusHomeModel {
        id: home
        objectName: "focus.homeModel"
        hub: Hub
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
            width: Math.min(640, scroller.width - 64)
            spacing: 16

            FocusInstallCard {
                Layout.fillWidth: true
                visible: home.view === "cloud"
            }

            RowLayout {
                objectName: "focus.summary"
                Layout.fillWidth: true
                visible: home.view === "cloud"
                spacing: 12

                Repeater {
                    model: home.summary

                    delegate: GlassCard {
                        required property var modelData
                        objectName: "focus.summary." + modelData.key
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1

                        Column {
                            spacing: 2

                            Text {
                                objectName: "focus.summary." + modelData.key + ".number"
                                text: modelData.number
                                textFormat: Text.PlainText
                                font: PageKit.font(HubTheme.fontFamilies, 30, Font.DemiBold)
                                color: HubTheme.foreground
                            }

                            Text {
                                objectName: "focus.summary." + modelData.key + ".label"
                                text: modelData.label
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: HubTheme.mutedForeground
                            }
                        }
                    }
                }
            }

            Loader {
                Layout.fillWidth: true
                active: home.view === "active"
                visible: active
                sourceComponent: activeSession
            }

            // Made fresh whenever the quick start comes back.
            Loader {
                Layout.fillWidth: true
                active: home.view === "quick"
                visible: active
                sourceComponent: quickStart
            }

            Text {
                objectName: "focus.error"
                Layout.fillWidth: true
                visible: home.error.length > 0
                text: home.error
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.destructive
                wrapMode: Text.Wrap
            }
        }
    }

    Component {
        id: activeSession

        GlassCard {
            objectName: "focus.active"
            padding: 28

            ColumnLayout {
                spacing: 14

                FocusRing {
                    objectName: "focus.ring"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 220
                    Layout.preferredHeight: 220
                    progress: home.progress

                    Column {
                        anchors.centerIn: parent
                        spacing: 2

                        Text {
                            objectName: "focus.remaining"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: home.remaining
                            textFormat: Text.PlainText
                            font: PageKit.font(HubTheme.fontFamilies, 40, Font.DemiBold)
                            color: HubTheme.foreground
                        }

                        Text {
                            objectName: "focus.until"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: home.untilText
                            textFormat: Text.PlainText
                            font: HubTheme.bodyMedium
                            color: HubTheme.mutedForeground
                        }
                    }
                }

                Text {
                    objectName: "focus.detail"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: home.detailLine
                    textFormat: Text.PlainText
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }

                RowLayout {
                    objectName: "focus.strictNote"
                    Layout.alignment: Qt.AlignHCenter
                    visible: home.strictNote
                    spacing: 8

                    HubIcon {
                        name: "lock"
                        size: 16
                        color: HubTheme.mutedForeground
                    }

                    Text {
                        objectName: "focus.strictNote.text"
                        text: "Strict: this session ends on its own."
                        textFormat: Text.PlainText
                        font: HubTheme.bodyMedium
                        color: HubTheme.mutedForeground
                    }
                }

                FocusOutlinedButton {
                    id: stopButton
                    objectName: "focus.stop"
                    Layout.alignment: Qt.AlignHCenter
                    visible: home.stopShown
                    iconName: "stop"
                    text: "Stop focus"
                    onClicked: home.stopAll(page)
                }
            }
        }
    }

    Component {
        id: quickStart

        GlassCard {
            objectName: "focus.quick"
            padding: 24

            ColumnLayout {
                spacing: 14

                Text {
                    Layout.fillWidth: true
                    text: "You're free right now"
                    textFormat: Text.PlainText
                    font: HubTheme.titleLarge
                    color: HubTheme.foreground
                }

                Text {
                    objectName: "focus.next"
                    Layout.fillWidth: true
                    visible: home.nextText.length > 0
                    text: home.nextText
                    textFormat: Text.PlainText
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                    elide: Text.ElideRight
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 8

                    Repeater {
                        model: home.durations

                        delegate: FocusChip {
                            required property var modelData
                            objectName: "focus.duration." + modelData.minutes
                            text: modelData.label
                            selected: home.customText.length === 0 && home.minutes === modelData.minutes
                            onClicked: home.pickMinutes(modelData.minutes)
                        }
                    }

                    InputField {
                        id: custom
                        objectName: "focus.customMinutes"
                        width: 130
                        height: 34
                        topPadding: 4
                        bottomPadding: 4
                        rightPadding: suffix.implicitWidth + HubTheme.fieldPaddingH + 6
                        placeholderText: "Custom"
                        inputMethodHints: Qt.ImhDigitsOnly
                        maximumLength: 4
                        validator: RegularExpressionValidator {
                            regularExpression: /[0-9]{0,4}/
                        }
                        onTextEdited: home.customText = text
                        Component.onCompleted: text = home.customText

                        // A chip empties the field.
                        Connections {
                            target: home
                            function onQuickChanged() {
                                if (custom.text !== home.customText)
                                    custom.text = home.customText;
                            }
                        }
                        Keys.onReturnPressed: home.start(page)
                        Keys.onEnterPressed: home.start(page)

                        Text {
                            id: suffix
                            anchors.right: parent.right
                            anchors.rightMargin: HubTheme.fieldPaddingH
                            anchors.verticalCenter: parent.verticalCenter
                            text: "min"
                            textFormat: Text.PlainText
                            font: HubTheme.bodyMedium
                            color: HubTheme.mutedForeground
                        }
                    }
                }

                Text {
                    objectName: "focus.noLists"
                    Layout.fillWidth: true
                    visible: home.lists.length === 0
                    text: "No block lists yet. Make one or add a preset in Blocklists."
                    textFormat: Text.PlainText
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                    wrapMode: Text.Wrap
                }

                Flow {
                    Layout.fillWidth: true
                    visible: home.lists.length > 0
                    spacing: 8

                    Repeater {
                        model: home.lists

                        delegate: FocusChip {
                            required property var modelData
                            objectName: "focus.list." + modelData.id
                            text: modelData.label
                            selected: home.selectedIds.indexOf(modelData.id) >= 0
                            onClicked: home.toggleList(modelData.id)
                        }
                    }
                }

                FocusSwitch {
                    objectName: "focus.strict"
                    text: "Strict — no stopping early"
                    checked: home.strict
                    onToggled: home.strict = checked
                }

                FilledButton {
                    id: startButton
                    objectName: "focus.start"
                    text: "Start focus"
                    enabled: home.canStart
                    onClicked: home.start(page)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()

                    contentItem: Row {
                        spacing: 8

                        HubIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "play"
                            size: 18
                            color: HubTheme.primaryForeground
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: startButton.text
                            textFormat: Text.PlainText
                            font: startButton.font
                            color: HubTheme.primaryForeground
                        }
                    }
                }
            }
        }
    }
}
