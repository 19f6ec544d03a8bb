import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The features as short cards, each with a way into its help page, and "Continue".
AdaptiveSheet {
    id: sheet
    // A WhatsNewSheetModel.
    required property var form
    objectName: "whats-new-sheet"
    onDismissed: form.close()
    Component.onCompleted: open()

    ColumnLayout {
        width: parent ? parent.width : 0
        // No taller than the sheet's card allows, so that only the entries scroll and the
        // heading and "Continue" stay in view.
        height: Math.min(implicitHeight, sheet.height * 0.85 - 48)
        spacing: 16
        Text {
            objectName: "whats-new-heading"
            Layout.fillWidth: true
            text: sheet.form.heading
            font.pixelSize: 26
            font.weight: Font.ExtraBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: NotesLook.foreground
        }
        Flickable {
            id: entryList
            objectName: "whats-new-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Room round the links for their focus marks.
            Layout.preferredHeight: entries.implicitHeight + 8
            contentHeight: entries.implicitHeight + 8
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: entries
                x: 4
                y: 4
                width: entryList.width - 8
                spacing: 16
                Repeater {
                    model: sheet.form.features
                    delegate: RowLayout {
                        id: entry
                        required property var modelData
                        required property int index
                        objectName: "feature-" + modelData.id
                        Layout.fillWidth: true
                        spacing: 14
                        KitIcon {
                            Layout.alignment: Qt.AlignTop
                            name: entry.modelData.icon
                            size: 34
                            color: NotesLook.violet
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                objectName: "feature-title-" + entry.modelData.id
                                Layout.fillWidth: true
                                text: entry.modelData.title
                                font.pixelSize: 16
                                font.bold: true
                                wrapMode: Text.Wrap
                                color: NotesLook.foreground
                            }
                            Text {
                                Layout.fillWidth: true
                                text: entry.modelData.body
                                font.pixelSize: 15
                                wrapMode: Text.Wrap
                                color: NotesLook.muted
                            }
                            AbstractButton {
                                id: learn
                                objectName: "learn-more-" + entry.modelData.id
                                focusPolicy: Qt.StrongFocus
                                onClicked: sheet.form.learnMore(entry.index)
                                contentItem: Text {
                                    text: "Learn more"
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: NotesLook.violet
                                }
                                FocusMark {
                                    radius: 4
                                }
                            }
                        }
                    }
                }
            }
        }
        Button {
            objectName: "whats-new-continue"
            Layout.fillWidth: true
            text: "Continue"
            // Filled in the primary colour with its own ink: a highlighted button would take
            // the style's text colour, unreadable on the dark look's light primary.
            focus: true
            font.capitalization: Font.MixedCase
            M.Material.background: NotesLook.primary
            M.Material.foreground: NotesLook.primaryInk
            onClicked: sheet.form.close()
        }
    }
}
