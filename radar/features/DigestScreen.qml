import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar
import Zavrik.Kit

// The Digest tab: today's or this week's advisories by severity, then the period's news.
FocusScope {
    id: screen

    required property var pane

    objectName: "digest-screen"

    // F5 and the drag both land here.
    function refresh() {
        if (screenModel.model)
            screenModel.model.refresh();
    }

    RadarScreenModel {
        id: screenModel
        pane: screen.pane
        kind: "digest"
    }

    Loader {
        anchors.fill: parent
        active: !!screenModel.model
        focus: true
        sourceComponent: FocusScope {
            id: page

            readonly property var m: screenModel.model

            Flickable {
                id: list
                objectName: "digest-list"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: column.implicitHeight + 32
                boundsBehavior: Flickable.DragOverBounds
                ScrollBar.vertical: ScrollBar {}
                onDragEnded: {
                    if (contentY < -72)
                        page.m.refresh();
                }

                ColumnLayout {
                    id: column
                    x: 16
                    width: list.width - 32
                    spacing: 8

                    Text {
                        Layout.preferredHeight: 56
                        verticalAlignment: Text.AlignVCenter
                        text: "Digest"
                        textFormat: Text.PlainText
                        font.pixelSize: 22
                        font.bold: true
                        color: RadarTheme.foreground
                    }

                    Row {
                        objectName: "digest-periods"
                        spacing: 0

                        Repeater {
                            model: [{ "value": "daily", "label": "Today" }, { "value": "weekly", "label": "This week" }]
                            delegate: AbstractButton {
                                id: segment
                                required property var modelData
                                required property int index
                                objectName: "period-" + modelData.value
                                checked: page.m.period === modelData.value
                                focusPolicy: Qt.StrongFocus
                                text: modelData.label
                                implicitWidth: 120
                                implicitHeight: 40
                                onClicked: page.m.period = modelData.value
                                background: Rectangle {
                                    radius: 20
                                    color: segment.checked ? Qt.rgba(RadarTheme.primary.r, RadarTheme.primary.g,
                                                                     RadarTheme.primary.b, 0.16) : "transparent"
                                    border.width: 1
                                    border.color: RadarTheme.line
                                }
                                FocusMark {
                                    shape: segment.background
                                    radius: 20
                                }
                                contentItem: Text {
                                    text: segment.text
                                    textFormat: Text.PlainText
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font.pixelSize: 14
                                    font.weight: segment.checked ? Font.DemiBold : Font.Normal
                                    color: segment.checked ? RadarTheme.primary : RadarTheme.foreground
                                }
                            }
                        }
                    }

                    BusyIndicator {
                        objectName: "digest-spinner"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 80
                        visible: !page.m.hasValue && page.m.loading
                        running: visible
                    }
                    Text {
                        objectName: "digest-error"
                        Layout.fillWidth: true
                        // Above a digest kept from before, so a failed refresh is not silent.
                        Layout.topMargin: page.m.hasValue ? 0 : 64
                        visible: !page.m.loading && page.m.errorText.length > 0
                        text: page.m.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: RadarTheme.muted
                    }

                    Text {
                        objectName: "digest-generated"
                        visible: page.m.hasValue && text.length > 0
                        text: page.m.content.generated || ""
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: RadarTheme.muted
                    }

                    ColumnLayout {
                        objectName: "digest-quiet"
                        visible: page.m.hasValue && !!page.m.content.empty
                        Layout.fillWidth: true
                        Layout.topMargin: 48
                        spacing: 8

                        RadarIcon {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 56
                            Layout.preferredHeight: 56
                            name: "sparkles"
                            color: RadarTheme.muted
                        }
                        Text {
                            objectName: "digest-quiet-title"
                            Layout.alignment: Qt.AlignHCenter
                            text: "A quiet period"
                            textFormat: Text.PlainText
                            font.pixelSize: 18
                            font.bold: true
                            color: RadarTheme.foreground
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: "Nothing new to report."
                            textFormat: Text.PlainText
                            color: RadarTheme.muted
                        }
                    }

                    Repeater {
                        model: page.m.hasValue ? page.m.content.sections : []

                        delegate: ColumnLayout {
                            id: section
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            spacing: 8

                            RowLayout {
                                spacing: 8
                                SeverityTag {
                                    level: section.modelData.level
                                    label: section.modelData.levelLabel
                                }
                                Text {
                                    objectName: "section-count-" + section.index
                                    text: section.modelData.count
                                    textFormat: Text.PlainText
                                    font.weight: Font.DemiBold
                                    color: RadarTheme.muted
                                }
                            }
                            RadarCard {
                                Layout.fillWidth: true
                                Repeater {
                                    model: section.modelData.rows
                                    delegate: RadarRow {
                                        required property var modelData
                                        objectName: "digest-row-" + modelData.ulid
                                        text: modelData.title
                                        subtitle: modelData.subtitle
                                        subtitleLines: 2
                                        trailingIcon: "chevron-right"
                                        onClicked: screenModel.openItem(modelData.ulid)
                                    }
                                }
                            }
                        }
                    }

                    SectionHeading {
                        visible: page.m.hasValue && page.m.content.news.length > 0
                        text: "In the news"
                    }
                    RadarCard {
                        visible: page.m.hasValue && page.m.content.news.length > 0
                        Layout.fillWidth: true
                        Repeater {
                            model: page.m.hasValue ? page.m.content.news : []
                            delegate: RadarRow {
                                required property var modelData
                                required property int index
                                objectName: "digest-news-" + index
                                leadingIcon: "sticky-note"
                                text: modelData.title
                                subtitle: modelData.openable ? modelData.subtitle : modelData.subtitle + "  " + modelData.url
                                // A link that cannot be opened only shows.
                                enabled: modelData.openable
                                trailingIcon: modelData.openable ? "open-in-new" : ""
                                onClicked: page.m.openLink(modelData.url)
                            }
                        }
                    }
                }
            }
        }
    }
}
