import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// A new list, or an existing list's name, colour and how its tasks get done, with a
// preview of its icon.
AdaptiveSheet {
    id: sheet
    required property var form
    objectName: "list-sheet"
    onDismissed: form.dismiss()
    Component.onCompleted: {
        open();
        if (form.creating)
            titleField.forceActiveFocus();
    }

    function save() {
        form.setTitle(titleField.text);
        form.save();
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "list-cancel"
                text: "Cancel"
                flat: true
                onClicked: {
                    sheet.finish();
                    sheet.form.dismiss();
                }
            }
            Text {
                objectName: "list-sheet-heading"
                Layout.fillWidth: true
                text: sheet.form.heading
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 17
                font.bold: true
                color: NotesLook.foreground
            }
            Button {
                objectName: "save-list"
                text: sheet.form.saveLabel
                font.bold: true
                flat: true
                onClicked: sheet.save()
            }
        }

        Rectangle {
            objectName: "list-preview"
            Layout.alignment: Qt.AlignHCenter
            width: 72
            height: 72
            radius: 36
            color: sheet.form.tint
            Behavior on color { ColorAnimation { duration: 200 } }
            KitIcon {
                anchors.centerIn: parent
                name: sheet.form.perUser ? "people" : "list"
                size: 32
                color: "white"
            }
        }

        TextField {
            id: titleField
            objectName: "list-title"
            Layout.fillWidth: true
            text: sheet.form.initialTitle
            placeholderText: "List name"
            horizontalAlignment: TextInput.AlignHCenter
            font.pixelSize: 20
            font.bold: true
            color: sheet.form.tint
            Keys.onReturnPressed: sheet.save()
            Keys.onEnterPressed: sheet.save()
        }
        Text {
            objectName: "list-error"
            visible: sheet.form.error.length > 0
            Layout.alignment: Qt.AlignHCenter
            text: sheet.form.error
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: NotesLook.danger
        }

        ColorPicker {
            Layout.alignment: Qt.AlignHCenter
            value: sheet.form.color
            onPicked: key => sheet.form.setColor(key)
        }

        Text {
            text: "How do tasks get done?"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: NotesLook.muted
        }
        RowLayout {
            objectName: "list-mode"
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: [
                    { value: "any", label: "First to tick", icon: "check" },
                    { value: "per_user", label: "Each person", icon: "people" }
                ]
                delegate: AbstractButton {
                    id: segment
                    required property var modelData
                    readonly property bool chosen: sheet.form.mode === modelData.value
                    objectName: "mode-" + modelData.value
                    Layout.fillWidth: true
                    implicitHeight: 36
                    text: modelData.label
                    enabled: sheet.form.modeEnabled
                    focusPolicy: Qt.StrongFocus
                    onClicked: sheet.form.setMode(modelData.value)
                    background: Rectangle {
                        radius: 10
                        color: segment.chosen ? NotesLook.primary : "transparent"
                        border.width: 1
                        border.color: NotesLook.hairline
                    }
                    FocusMark {
                        shape: segment.background
                        radius: 10
                    }
                    contentItem: Item {
                        opacity: segment.enabled ? 1 : 0.5
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: segment.modelData.icon
                                size: 14
                                color: segment.chosen ? NotesLook.primaryInk : NotesLook.foreground
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: segment.text
                                font.pixelSize: 14
                                color: segment.chosen ? NotesLook.primaryInk : NotesLook.foreground
                            }
                        }
                    }
                }
            }
        }
        Text {
            objectName: "list-caption"
            Layout.fillWidth: true
            text: sheet.form.caption
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: NotesLook.muted
        }
    }
}
