import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The help index ("/help") or one help page ("/help/<slug>").
FocusScope {
    id: screen
    required property var pane
    // The route shown: "/help" or "/help/<slug>".
    required property string location
    readonly property var model: pane.newHelp(screen, location)

    Keys.onEscapePressed: screen.model.back()

    RowLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 56
        spacing: 0
        IconButton {
            objectName: "page-back"
            iconName: "chevron-left"
            tip: "Back"
            onClicked: screen.model.back()
        }
        Item { Layout.fillWidth: true }
    }

    Flickable {
        id: flick
        objectName: "help-content"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 8

            Text {
                objectName: "help-title"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: screen.model.title
                textFormat: Text.PlainText
                font.pixelSize: 34
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.8
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: NotesLook.foreground
            }

            GroupedSection {
                visible: screen.model.isIndex
                Layout.fillWidth: true
                Repeater {
                    model: screen.model.isIndex ? screen.model.pages : []
                    delegate: ItemDelegate {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "help-" + modelData.slug
                        Layout.fillWidth: true
                        focusPolicy: Qt.StrongFocus
                        onClicked: screen.model.openPage(modelData.slug)
                        contentItem: RowLayout {
                            spacing: 12
                            IconTile { iconName: row.modelData.icon }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                font.pixelSize: 16
                                color: NotesLook.foreground
                            }
                            KitIcon {
                                name: "chevron-right"
                                color: NotesLook.muted
                                opacity: 0.7
                                size: 20
                            }
                        }
                    }
                }
            }

            EmptyState {
                visible: !screen.model.isIndex && !screen.model.found
                Layout.fillWidth: true
                Layout.topMargin: 48
                prefix: "help-missing"
                icon: "help"
                title: screen.model.notFoundTitle
                message: screen.model.notFoundMessage
            }

            Repeater {
                model: screen.model.paragraphs
                delegate: Text {
                    required property string modelData
                    required property int index
                    objectName: "help-paragraph-" + index
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.bottomMargin: 8
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    lineHeight: 1.5
                    wrapMode: Text.Wrap
                    color: NotesLook.foreground
                }
            }
        }
    }
}
