import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// The task form: title and notes, due day, reminder with its alert lead, priority, who
// added and finished it, and "Delete task". Read-only viewers get "Close" and nothing
// that changes the task.
AdaptiveSheet {
    id: sheet
    required property var form
    objectName: "task-form"
    onDismissed: form.dismiss()
    Component.onCompleted: {
        open();
        if (form.isNew && form.canEdit)
            titleField.forceActiveFocus();
    }

    function save() {
        form.setTitle(titleField.text);
        form.setNotes(notesField.text);
        form.save();
    }

    component DateRow: ItemDelegate {
        focusPolicy: Qt.StrongFocus
        id: row
        property string iconName: ""
        property color tone: NotesLook.foreground
        property string label: ""
        property string value: ""
        property bool clearable: false
        signal cleared()
        objectName: "row-" + label
        Layout.fillWidth: true
        contentItem: RowLayout {
            spacing: 12
            IconTile {
                iconName: row.iconName
                tone: row.tone
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    Layout.fillWidth: true
                    text: row.label
                    font.pixelSize: 16
                    color: NotesLook.foreground
                }
                Text {
                    Layout.fillWidth: true
                    objectName: "row-" + row.label + "-value"
                    visible: row.value.length > 0
                    text: row.value
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: row.tone
                }
            }
            IconButton {
                objectName: "row-" + row.label + "-clear"
                visible: row.clearable
                iconName: "close"
                tone: NotesLook.muted
                tip: "Clear " + row.label
                onClicked: row.cleared()
            }
            KitIcon {
                visible: !row.clearable
                name: "chevron-right"
                color: NotesLook.muted
                opacity: 0.7
                size: 20
            }
        }
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "task-cancel"
                text: sheet.form.cancelLabel
                flat: true
                onClicked: {
                    sheet.finish();
                    sheet.form.dismiss();
                }
            }
            Text {
                objectName: "task-form-heading"
                Layout.fillWidth: true
                text: sheet.form.heading
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.bold: true
                color: NotesLook.foreground
            }
            Button {
                objectName: "save-task"
                visible: sheet.form.canEdit
                text: sheet.form.saveLabel
                font.bold: true
                flat: true
                onClicked: sheet.save()
            }
            Item {
                visible: !sheet.form.canEdit
                Layout.preferredWidth: 72
            }
        }

        GroupedSection {
            Layout.fillWidth: true
            TextField {
                id: titleField
                objectName: "task-title"
                Layout.fillWidth: true
                Layout.margins: 4
                text: sheet.form.initialTitle
                placeholderText: "Title"
                readOnly: !sheet.form.canEdit
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: NotesLook.foreground
                background: Item {}
                Keys.onReturnPressed: if (sheet.form.canEdit) sheet.save()
                Keys.onEnterPressed: if (sheet.form.canEdit) sheet.save()
            }
            TextArea {
                id: notesField
                objectName: "task-notes"
                Layout.fillWidth: true
                Layout.margins: 4
                Layout.maximumHeight: 4 * 22 + 16
                text: sheet.form.initialNotes
                placeholderText: "Notes"
                readOnly: !sheet.form.canEdit
                wrapMode: TextEdit.Wrap
                color: NotesLook.foreground
                background: Item {}
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.tab: dueRow
            }
        }

        Text {
            objectName: "task-error"
            visible: sheet.form.error.length > 0
            Layout.leftMargin: 16
            text: sheet.form.error
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: NotesLook.danger
        }

        GroupedSection {
            Layout.fillWidth: true
            DateRow {
                id: dueRow
                iconName: "calendar"
                tone: NotesLook.danger
                label: "Due"
                value: sheet.form.dueText
                clearable: sheet.form.hasDue && sheet.form.canEdit
                onCleared: sheet.form.clearDue()
                onClicked: if (sheet.form.canEdit) picker.ask(sheet.form.pickerStart("due"), false)
            }
            DateRow {
                iconName: "alarm"
                tone: NotesLook.warning
                label: "Reminder"
                value: sheet.form.reminderText
                clearable: sheet.form.hasReminder && sheet.form.canEdit
                onCleared: sheet.form.clearReminder()
                onClicked: if (sheet.form.canEdit) picker.ask(sheet.form.pickerStart("reminder"), true)
            }
            RowLayout {
                objectName: "row-Alert"
                visible: sheet.form.hasReminder
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 8
                Text {
                    Layout.fillWidth: true
                    text: "Alert"
                    font.pixelSize: 16
                    color: NotesLook.muted
                }
                ComboBox {
                    objectName: "task-lead"
                    Layout.preferredWidth: 210
                    model: sheet.form.leadLabels
                    currentIndex: sheet.form.leadIndex
                    enabled: sheet.form.canEdit
                    onActivated: index => sheet.form.setLeadIndex(index)
                }
            }
        }

        GroupedSection {
            Layout.fillWidth: true
            footer: sheet.form.footer
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 8
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 12
                Rectangle {
                    width: 30
                    height: 30
                    radius: 8
                    color: NotesLook.danger
                    KitIcon {
                        anchors.centerIn: parent
                        name: "flag"
                        color: "white"
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "Priority"
                    font.pixelSize: 16
                    color: NotesLook.foreground
                }
                Row {
                    objectName: "priority"
                    spacing: 2
                    Repeater {
                        model: sheet.form.priorityLabels
                        delegate: AbstractButton {
                            id: segment
                            required property int index
                            required property string modelData
                            readonly property bool chosen: sheet.form.priority === index
                            objectName: "priority-" + index
                            text: modelData
                            enabled: sheet.form.canEdit
                            focusPolicy: Qt.StrongFocus
                            implicitWidth: 54
                            implicitHeight: 30
                            onClicked: sheet.form.setPriority(index)
                            background: Rectangle {
                                radius: 8
                                color: segment.chosen ? NotesLook.primary : "transparent"
                                FocusMark { control: segment; radius: 8 }
                            }
                            contentItem: Text {
                                text: segment.text
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 13
                                color: segment.chosen ? NotesLook.primaryInk : NotesLook.foreground
                                opacity: segment.enabled ? 1 : 0.5
                            }
                        }
                    }
                }
            }
        }

        GroupedSection {
            visible: sheet.form.canDelete
            Layout.fillWidth: true
            ItemDelegate {
                focusPolicy: Qt.StrongFocus
                objectName: "delete-task"
                Layout.fillWidth: true
                onClicked: sheet.form.remove()
                contentItem: Text {
                    text: "Delete task"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: NotesLook.danger
                }
            }
        }
    }

    DateTimePicker {
        id: picker
        parent: sheet
        anchors.fill: parent
        onPickedDate: (y, m, d) => {
            if (withTime)
                sheet.form.pickReminderDay(y, m, d);
            else
                sheet.form.pickDue(y, m, d);
            sheet.forceActiveFocus();
        }
        onPickedDateTime: (y, m, d, h, mi) => {
            sheet.form.pickReminder(y, m, d, h, mi);
            sheet.forceActiveFocus();
        }
        onCancelled: sheet.forceActiveFocus()
    }
}
