import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub
import Zavrik.Kit

// The body of a schedule's side sheet: name, weekdays, times, time zone, lists, strict, the
// error, Delete and Save. Its form lives as long as the sheet; closing it any other way
// drops the changes.
Item {
    id: body
    objectName: "focus.scheduleEditor"

    required property ScheduleEditorModel editor

    Connections {
        target: body.editor
        function onClosed() {
            PageKit.closeSheet(body, true);
        }
    }

    Component.onCompleted: nameField.forceActiveFocus()

    Flickable {
        anchors.fill: parent
        anchors.bottomMargin: footer.height + 20
        contentWidth: width
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: form
            x: 24
            width: parent.width - 48
            spacing: 14

            InputField {
                id: nameField
                objectName: "focus.scheduleName"
                Layout.fillWidth: true
                Layout.topMargin: 2
                placeholderText: "Name, like Work hours"
                text: body.editor.name
                activeFocusOnTab: true
                onTextEdited: body.editor.name = text
            }

            Flow {
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: body.editor.dayNames

                    delegate: FocusChip {
                        required property string modelData
                        required property int index
                        objectName: "focus.day." + (index + 1)
                        leftPadding: 12
                        rightPadding: 12
                        text: modelData
                        selected: body.editor.selectedDays.indexOf(index + 1) >= 0
                        onClicked: body.editor.toggleDay(index + 1)
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                FocusOutlinedButton {
                    objectName: "focus.scheduleFrom"
                    Layout.fillWidth: true
                    text: "From " + body.editor.startTime
                    onClicked: timePicker.ask(body.editor.askStart())
                }

                FocusOutlinedButton {
                    objectName: "focus.scheduleTo"
                    Layout.fillWidth: true
                    text: "To " + body.editor.endTime
                    onClicked: timePicker.ask(body.editor.askEnd())
                }
            }

            Text {
                objectName: "focus.scheduleZone"
                Layout.fillWidth: true
                text: body.editor.zoneLine
                textFormat: Text.PlainText
                font: HubTheme.bodySmall
                color: HubTheme.mutedForeground
                elide: Text.ElideRight
            }

            Text {
                Layout.topMargin: 4
                text: "Block"
                textFormat: Text.PlainText
                font: HubTheme.bodySmall
                color: HubTheme.mutedForeground
            }

            Flow {
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: body.editor.lists

                    delegate: FocusChip {
                        required property var modelData
                        objectName: "focus.scheduleList." + modelData.id
                        text: modelData.name
                        selected: body.editor.selectedListIds.indexOf(modelData.id) >= 0
                        onClicked: body.editor.toggleList(modelData.id)
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 0

                FocusSwitch {
                    objectName: "focus.scheduleStrict"
                    text: "Strict"
                    checked: body.editor.strict
                    onToggled: body.editor.strict = checked
                }

                Text {
                    Layout.fillWidth: true
                    leftPadding: 56
                    text: "Sessions from this schedule can't be stopped early."
                    textFormat: Text.PlainText
                    font: HubTheme.bodySmall
                    color: HubTheme.mutedForeground
                    wrapMode: Text.Wrap
                }
            }

            Text {
                objectName: "focus.scheduleError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: body.editor.error
                textFormat: Text.PlainText
                font: HubTheme.bodyMedium
                color: HubTheme.destructive
                wrapMode: Text.Wrap
            }
        }
    }

    RowLayout {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 20

        TextButton {
            id: deleteButton
            objectName: "focus.scheduleDelete"
            visible: !body.editor.isNew
            text: "Delete"
            enabled: !body.editor.busy
            onClicked: body.editor.remove()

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
            objectName: "focus.scheduleSave"
            text: "Save"
            enabled: !body.editor.busy
            onClicked: body.editor.save()
        }
    }

    TimePicker {
        id: timePicker
        ink: HubTheme.foreground
        mutedInk: HubTheme.mutedForeground
        panelColor: HubTheme.dialogBackground
        lineColor: HubTheme.border
        accent: HubTheme.ring
        fontFamily: HubTheme.fontFamily
        panelRadius: HubTheme.dialogRadius
        wheelRadius: HubTheme.controlRadius
    }
}
