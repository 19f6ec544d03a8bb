import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// What's new: the notes newest first, each with a "Learn more" link to its help page.
// Continue, Escape and a tap outside close it; a link closes it and then opens Help.
T.Popup {
    id: dialog

    required property WhatsNewPrompt request
    readonly property string titleText: request ? request.title : ""
    readonly property var features: request ? request.features : []

    anchors.centerIn: T.Overlay.overlay
    width: Math.min(480, parent ? parent.width - 48 : 480)
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    leftPadding: 28
    rightPadding: 28
    topPadding: 28
    bottomPadding: 20

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.54)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }

    background: Rectangle {
        color: HubTheme.dialogBackground
        radius: HubTheme.dialogRadius
    }

    contentItem: ColumnLayout {
        spacing: 0

        Text {
            objectName: "whatsNew.title"
            Layout.fillWidth: true
            text: dialog.titleText
            textFormat: Text.PlainText
            font: HubTheme.titleLarge
            color: HubTheme.foreground
            wrapMode: Text.Wrap
        }

        Flickable {
            id: notes
            objectName: "whatsNew.notes"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 4
            // Room below the last link for its focus mark.
            implicitHeight: list.implicitHeight + 6
            contentHeight: list.implicitHeight + 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // A link the keyboard reaches below the visible part scrolls into view; Down and
            // Page Down scroll the notes.
            FocusScroller {
                flickable: notes
            }

            ColumnLayout {
                id: list
                width: notes.width
                spacing: 0

                Repeater {
                    model: dialog.features

                    delegate: RowLayout {
                        id: note

                        required property var modelData
                        required property int index

                        objectName: "whatsNew.note." + index
                        Layout.fillWidth: true
                        Layout.topMargin: 14
                        spacing: 14

                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 36
                            implicitHeight: 36
                            radius: 10
                            color: HubTheme.accent

                            HubIcon {
                                anchors.centerIn: parent
                                name: note.modelData.icon
                                size: 19
                                color: HubTheme.accentForeground
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0

                            Text {
                                objectName: "whatsNew.note." + note.index + ".title"
                                Layout.fillWidth: true
                                text: note.modelData.title
                                textFormat: Text.PlainText
                                font: PageKit.font(HubTheme.fontFamilies, 14, Font.DemiBold)
                                color: HubTheme.foreground
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                text: note.modelData.body
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                lineHeight: 1.4
                                color: HubTheme.mutedForeground
                                wrapMode: Text.Wrap
                            }
                            T.AbstractButton {
                                id: link
                                objectName: "whatsNew.learnMore." + note.index
                                Layout.topMargin: 2
                                implicitWidth: linkText.implicitWidth
                                implicitHeight: linkText.implicitHeight + 4
                                text: "Learn more"
                                focusPolicy: Qt.StrongFocus
                                Accessible.role: Accessible.Link
                                Accessible.name: text
                                onClicked: dialog.learnMore(note.modelData.helpSlug)

                                HoverHandler {
                                    cursorShape: Qt.PointingHandCursor
                                }

                                FocusMark {
                                    radius: 3
                                }

                                contentItem: Text {
                                    id: linkText
                                    text: link.text
                                    textFormat: Text.PlainText
                                    font.family: HubTheme.fontFamily
                                    font.pixelSize: 13
                                    font.underline: link.hovered || link.visualFocus
                                    color: HubTheme.primary
                                }
                            }
                        }
                    }
                }
            }
        }

        FilledButton {
            id: continueButton
            objectName: "whatsNew.continue"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 20
            text: "Continue"
            onClicked: dialog.close()
        }
    }

    // The help page a "Learn more" asked for: opened once the dialog is closing.
    property string chosenSlug

    function learnMore(slug) {
        chosenSlug = slug;
        close();
    }

    onAboutToHide: {
        if (!request || request.done)
            return;
        if (chosenSlug.length > 0)
            request.learnMore(chosenSlug);
        else
            request.close();
    }

    onOpened: continueButton.forceActiveFocus()
}
