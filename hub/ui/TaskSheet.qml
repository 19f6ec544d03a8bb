import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// The body of a task's edit sheet: title, notes, due date, Delete and Save. Its fields are
// its own while it is open; Escape or the close button drop them.
Item {
    id: body
    objectName: "taskSheet"

    required property TaskSheetModel sheet

    Connections {
        target: body.sheet
        function onClosed() {
            PageKit.closeSheet(body, true);
        }
    }

    Component.onCompleted: title.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 20
        spacing: 12

        InputField {
            id: title
            objectName: "taskSheet.title"
            Layout.fillWidth: true
            placeholderText: "Title"
            text: body.sheet ? body.sheet.title : ""
            activeFocusOnTab: true
            onTextEdited: body.sheet.title = text
        }

        T.TextArea {
            id: notes
            objectName: "taskSheet.notes"
            Layout.fillWidth: true
            Layout.minimumHeight: 3 * 22 + topPadding + bottomPadding
            Layout.maximumHeight: 6 * 22 + topPadding + bottomPadding
            placeholderText: "Notes"
            placeholderTextColor: HubTheme.fieldHint
            text: body.sheet ? body.sheet.notes : ""
            font: HubTheme.bodyMedium
            color: HubTheme.foreground
            wrapMode: TextEdit.Wrap
            activeFocusOnTab: true
            padding: HubTheme.fieldPaddingH
            KeyNavigation.priority: KeyNavigation.BeforeItem
            KeyNavigation.tab: dueButton
            onTextChanged: {
                if (body.sheet && text !== body.sheet.notes)
                    body.sheet.notes = text;
            }

            background: Rectangle {
                radius: HubTheme.controlRadius
                color: HubTheme.fieldFill
                border.width: notes.activeFocus ? HubTheme.fieldFocusBorderWidth : 1
                border.color: notes.activeFocus ? HubTheme.fieldFocusBorder : HubTheme.fieldBorder
            }
            Text {
                x: parent.leftPadding
                y: parent.topPadding
                visible: parent.length === 0 && !parent.preeditText
                text: parent.placeholderText
                textFormat: Text.PlainText
                font: parent.font
                color: parent.placeholderTextColor
            }
        }

        RowLayout {
            spacing: 8

            Button {
                id: dueButton
                objectName: "taskSheet.due"
                flat: false
                // A date, not a command: kept as written rather than in the style's capitals.
                text: body.sheet ? body.sheet.dueLabel : ""
                icon.source: KitImages.icon("calendar", HubTheme.foreground)
                icon.color: "transparent"
                activeFocusOnTab: true
                onClicked: picker.ask(body.sheet.askDue())
            }
            TextButton {
                objectName: "taskSheet.removeDue"
                visible: body.sheet && body.sheet.hasDue
                text: "Remove due date"
                onClicked: body.sheet.clearDue()
            }
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true

            TextButton {
                id: deleteButton
                objectName: "taskSheet.delete"
                text: "Delete"
                onClicked: body.sheet.deleteTask()

                contentItem: Text {
                    text: deleteButton.text
                    textFormat: Text.PlainText
                    font: deleteButton.font
                    color: HubTheme.destructive
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Item {
                Layout.fillWidth: true
            }
            FilledButton {
                objectName: "taskSheet.save"
                text: "Save"
                onClicked: body.sheet.save()
            }
        }
    }

    DatePicker {
        id: picker
    }
}
