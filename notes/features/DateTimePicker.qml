import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Notes
import Zavrik.Kit

// A day from a month grid within a range, then (with `withTime`) an hour and minute on
// two tumblers. Cancelling the day answers nothing; cancelling only the time answers
// the day alone.
FocusScope {
    id: picker
    property bool withTime: false
    // year, month (1-12), day, hour, minute, firstYear, lastYear.
    property var start: ({})
    property alias year: grid.year
    property alias month: grid.month
    property int pickedYear: 0
    property int pickedMonth: 0
    property int pickedDay: 0
    property bool choosingTime: false
    signal pickedDate(int year, int month, int day)
    signal pickedDateTime(int year, int month, int day, int hour, int minute)
    signal cancelled()

    objectName: "date-picker"
    visible: false
    z: 300

    function ask(startValues, timeToo) {
        start = startValues;
        withTime = timeToo;
        grid.showChosen([startValues.year, startValues.month]);
        choosingTime = false;
        visible = true;
        grid.focusTabDay();
    }
    function allowed(y, m, d) {
        const v = y * 10000 + (m + 1) * 100 + d;
        return v >= picker.start.firstYear * 10000 + 101 && v <= picker.start.lastYear * 10000 + 101;
    }
    function dayPicked(y, m, d) {
        pickedYear = y;
        pickedMonth = m + 1;
        pickedDay = d;
        if (!withTime) {
            visible = false;
            pickedDate(pickedYear, pickedMonth, pickedDay);
        } else {
            hours.currentIndex = start.hour;
            minutes.currentIndex = start.minute;
            choosingTime = true;
            // As Tab gives it: the wheel shows its mark.
            hours.forceActiveFocus(Qt.TabFocusReason);
        }
    }
    function acceptTime() {
        visible = false;
        pickedDateTime(pickedYear, pickedMonth, pickedDay, hours.currentIndex, minutes.currentIndex);
    }
    function cancel() {
        visible = false;
        if (choosingTime)
            pickedDate(pickedYear, pickedMonth, pickedDay);
        else
            cancelled();
    }

    Keys.onEscapePressed: cancel()
    // While it shows, Tab stays in it and Escape from any of its controls cancels it.
    FocusTrap {
        onEscapePressed: picker.cancel()
    }

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: picker.cancel()
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 340
        height: layout.implicitHeight + 32
        radius: 16
        color: NotesLook.surface
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: layout
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8

            RowLayout {
                visible: !picker.choosingTime
                Layout.fillWidth: true
                IconButton {
                    objectName: "picker-previous"
                    iconName: "chevron-left"
                    tip: "Previous month"
                    enabled: picker.year * 12 + picker.month > picker.start.firstYear * 12
                    onClicked: {
                        if (picker.month === 0) {
                            picker.month = 11;
                            picker.year -= 1;
                        } else {
                            picker.month -= 1;
                        }
                    }
                }
                Text {
                    objectName: "picker-month"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: new Date(picker.year, picker.month, 1).toLocaleDateString(Qt.locale("en_US"), "MMMM yyyy")
                    font.pixelSize: 16
                    font.bold: true
                    color: NotesLook.foreground
                }
                IconButton {
                    objectName: "picker-next"
                    iconName: "chevron-right"
                    tip: "Next month"
                    enabled: picker.year * 12 + picker.month < picker.start.lastYear * 12
                    onClicked: {
                        if (picker.month === 11) {
                            picker.month = 0;
                            picker.year += 1;
                        } else {
                            picker.month += 1;
                        }
                    }
                }
            }
            DayOfWeekRow {
                visible: !picker.choosingTime
                Layout.fillWidth: true
                locale: Qt.locale("en_US")
                delegate: Text {
                    required property string shortName
                    text: shortName
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 12
                    color: NotesLook.muted
                }
            }
            MonthDays {
                id: grid
                objectName: "picker-days"
                dayPrefix: "picker-day-"
                visible: !picker.choosingTime
                Layout.fillWidth: true
                cellHeight: 34
                chosenDay: [picker.start.year, picker.start.month, picker.start.day]
                allows: (y, m, d) => picker.allowed(y, m - 1, d)
                ink: NotesLook.foreground
                chosenFill: NotesLook.primary
                chosenInk: NotesLook.primaryInk
                onPicked: (y, m, d) => picker.dayPicked(y, m - 1, d)
            }

            RowLayout {
                visible: picker.choosingTime
                Layout.alignment: Qt.AlignHCenter
                TimeWheel {
                    id: hours
                    objectName: "picker-hour"
                    model: 24
                    visibleItemCount: 3
                    implicitHeight: 120
                    ink: NotesLook.foreground
                    mutedInk: NotesLook.muted
                    onAccepted: picker.acceptTime()
                }
                Text {
                    text: ":"
                    font.pixelSize: 20
                    color: NotesLook.foreground
                }
                TimeWheel {
                    id: minutes
                    objectName: "picker-minute"
                    model: 60
                    visibleItemCount: 3
                    implicitHeight: 120
                    ink: NotesLook.foreground
                    mutedInk: NotesLook.muted
                    onAccepted: picker.acceptTime()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "picker-cancel"
                    text: "Cancel"
                    flat: true
                    onClicked: picker.cancel()
                }
                Button {
                    objectName: "picker-ok"
                    visible: picker.choosingTime
                    text: "OK"
                    highlighted: true
                    onClicked: picker.acceptTime()
                }
            }
        }
    }
}
