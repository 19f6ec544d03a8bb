import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// "Recently deleted": the deleted notes the server keeps, with a restore button each.
// Pulling down fetches the list again.
FocusScope {
    id: screen
    required property var pane
    readonly property var model: pane.newTrash(screen)
    signal back()

    Keys.onEscapePressed: screen.back()

    BusyIndicator {
        objectName: "trash-loading"
        anchors.centerIn: parent
        running: screen.model.loading
        visible: running
    }

    LargeTitleScaffold {
        id: frame
        anchors.fill: parent
        focus: true
        key: "trash"
        title: "Recently deleted"
        flickable: flick
        refreshable: true
        refreshing: screen.model.refreshing
        onRefresh: screen.model.refresh()
        leading: IconButton {
            objectName: "page-back"
            iconName: "chevron-left"
            tip: "Back"
            onClicked: screen.back()
        }

        Flickable {
            id: flick
            objectName: "trash-page"
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(column.implicitHeight + 48, height + 1)
            clip: true
            focus: true

            ColumnLayout {
                id: column
                width: flick.width
                spacing: 16
                EmptyState {
                    Layout.fillWidth: true
                    Layout.topMargin: 48
                    visible: screen.model.errorMessage.length > 0
                    prefix: "trash-error"
                    icon: "cloud-off"
                    title: "Can’t open the trash"
                    message: screen.model.errorMessage
                }
                EmptyState {
                    Layout.fillWidth: true
                    Layout.topMargin: 48
                    visible: screen.model.empty
                    prefix: "trash-empty"
                    icon: "delete"
                    title: "Nothing in the trash"
                    message: "Notes you delete stay here for 30 days, so you can restore them."
                }

                GroupedSection {
                    objectName: "trash-list"
                    Layout.fillWidth: true
                    visible: screen.model.entries.length > 0
                    hasRows: screen.model.entries.length > 0
                    footer: "Notes are deleted for good 30 days after you delete them."
                    Repeater {
                        model: screen.model.entries
                        delegate: Item {
                            id: row
                            required property var modelData
                            objectName: "trash-" + modelData.ulid
                            Layout.fillWidth: true
                            implicitHeight: 60
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 16
                                anchors.rightMargin: 8
                                spacing: 8
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        objectName: "trash-title-" + row.modelData.ulid
                                        Layout.fillWidth: true
                                        text: row.modelData.title
                                        textFormat: Text.PlainText
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                        font.pixelSize: 16
                                        color: NotesLook.foreground
                                    }
                                    Text {
                                        objectName: "trash-when-" + row.modelData.ulid
                                        Layout.fillWidth: true
                                        visible: row.modelData.subtitle.length > 0
                                        text: row.modelData.subtitle
                                        textFormat: Text.PlainText
                                        font.pixelSize: 13
                                        color: NotesLook.muted
                                    }
                                }
                                Button {
                                    objectName: "restore-" + row.modelData.ulid
                                    visible: !row.modelData.restoring
                                    flat: true
                                    text: "Restore"
                                    onClicked: screen.model.restore(row.modelData.ulid)
                                }
                                BusyIndicator {
                                    objectName: "restoring-" + row.modelData.ulid
                                    visible: row.modelData.restoring
                                    running: visible
                                    implicitWidth: 24
                                    implicitHeight: 24
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
