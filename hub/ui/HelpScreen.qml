import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Hub
import Zavrik.Kit

// The help section: the topics on the left, the chosen page on the right. The shell keeps
// the topic; a topic that is not offered shows the first page.
FocusScope {
    id: page
    objectName: "help"

    property string topic
    signal topicChosen(string slug)

    HelpModel {
        id: helpModel
        objectName: "help.model"
        hub: Hub
        topic: page.topic
        onTopicChosen: slug => page.topicChosen(slug)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            title: "Help"
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.bottomMargin: 24
            spacing: 20

            // Sixteen rows at most: all of them exist, in a column that scrolls when short of room.
            Flickable {
                id: topics
                objectName: "help.topics"

                // The row the keyboard is on; Enter opens it.
                property int currentIndex: helpModel.currentIndex
                readonly property int count: rows.count

                Layout.preferredWidth: 240
                Layout.fillHeight: true
                contentHeight: column.implicitHeight
                clip: true
                focus: true
                activeFocusOnTab: true
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: "Help topics"

                // The keyboard's row moves with the shown page when the topic changes.
                Connections {
                    target: helpModel
                    function onChanged() {
                        topics.currentIndex = helpModel.currentIndex;
                    }
                }

                Keys.onUpPressed: currentIndex = Math.max(0, currentIndex - 1)
                Keys.onDownPressed: currentIndex = Math.min(count - 1, currentIndex + 1)
                Keys.onReturnPressed: helpModel.choose(currentIndex)
                Keys.onEnterPressed: helpModel.choose(currentIndex)
                Keys.onSpacePressed: helpModel.choose(currentIndex)

                Column {
                    id: column
                    width: topics.width
                    spacing: 2

                    Repeater {
                        id: rows
                        model: helpModel.topics

                        delegate: Rectangle {
                            id: row

                            required property var modelData
                            required property int index
                            readonly property bool shown: helpModel.slug === modelData.slug

                            objectName: "help." + modelData.slug
                            width: column.width
                            height: 40
                            radius: 12
                            color: shown ? HubTheme.accent : "transparent"

                            FocusMark {
                                control: topics.currentIndex === index ? topics : null
                                radius: 12
                                outset: 0
                            }
                            Accessible.role: Accessible.ListItem
                            Accessible.name: modelData.title
                            Accessible.selected: shown

                            Behavior on color {
                                ColorAnimation { duration: 200 }
                            }

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 12

                                HubIcon {
                                    name: row.modelData.icon
                                    size: 18
                                    color: row.shown ? HubTheme.accentForeground : HubTheme.foreground
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    font: PageKit.font(HubTheme.fontFamilies, 14, Font.Normal)
                                    color: row.shown ? HubTheme.accentForeground : HubTheme.foreground
                                    elide: Text.ElideRight
                                }
                            }

                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    topics.currentIndex = row.index;
                                    helpModel.choose(row.index);
                                }
                            }
                        }
                    }
                }
            }

            GlassCard {
                objectName: "help.card"
                Layout.fillWidth: true
                Layout.maximumWidth: 640
                Layout.fillHeight: true
                Layout.alignment: Qt.AlignTop
                strong: true
                padding: 28

                Flickable {
                    id: body
                    clip: true
                    contentHeight: pageText.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    ColumnLayout {
                        id: pageText
                        width: body.width
                        spacing: 0

                        Text {
                            objectName: "help.title"
                            Layout.fillWidth: true
                            Layout.bottomMargin: 14
                            text: helpModel.title
                            textFormat: Text.PlainText
                            font: HubTheme.titleLarge
                            color: HubTheme.foreground
                            wrapMode: Text.Wrap
                        }

                        Repeater {
                            model: helpModel.paragraphs

                            delegate: Text {
                                required property string modelData
                                required property int index

                                objectName: "help.paragraph." + index
                                Layout.fillWidth: true
                                Layout.bottomMargin: 12
                                text: modelData
                                textFormat: Text.PlainText
                                font: PageKit.font(HubTheme.fontFamilies, 14.5, Font.Normal)
                                lineHeight: 1.55
                                color: HubTheme.foreground
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }
}
