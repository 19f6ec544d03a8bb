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
    property int year: 2000
    property int month: 0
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
        year = startValues.year;
        month = startValues.month - 1;
        choosingTime = false;
        visible = true;
        forceActiveFocus(Qt.TabFocusReason);
    }
    // The month's days are one Tab stop, as a desktop group is: Tab reaches the day the keys
    // were last on (else the first day allowed), and the arrows move between the days.
    property int keyDay: 0
    readonly property int tabDay: {
        const last = new Date(year, month + 1, 0).getDate();
        if (keyDay >= 1 && keyDay <= last && allowed(year, month, keyDay))
            return keyDay;
        for (let day = 1; day <= last; ++day) {
            if (allowed(year, month, day))
                return day;
        }
        return 0;
    }
    function focusDay(day) {
        const cells = grid.contentItem ? grid.contentItem.children : [];
        for (let i = 0; i < cells.length; ++i) {
            const cell = cells[i];
            if (cell.inMonth && cell.model.day === day && cell.enabled) {
                keyDay = day;
                cell.forceActiveFocus(Qt.TabFocusReason);
                return true;
            }
        }
        return false;
    }
    // By a day or a week, into the next or last month too, over the days allowed.
    function moveFrom(cell, days) {
        const next = new Date(cell.model.year, cell.model.month, cell.model.day + days);
        if (!allowed(next.getFullYear(), next.getMonth(), next.getDate()))
            return;
        if (next.getFullYear() !== year || next.getMonth() !== month) {
            year = next.getFullYear();
            month = next.getMonth();
        }
        const day = next.getDate();
        if (!focusDay(day))
            Qt.callLater(() => picker.focusDay(day));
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
            hours.forceActiveFocus();
        }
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
            MonthGrid {
                id: grid
                visible: !picker.choosingTime
                Layout.fillWidth: true
                // The days take the keys, not the grid around them.
                focusPolicy: Qt.NoFocus
                activeFocusOnTab: false
                month: picker.month
                year: picker.year
                locale: Qt.locale("en_US")
                delegate: AbstractButton {
                    id: cell
                    required property var model
                    readonly property bool inMonth: model.month === grid.month
                    readonly property bool usable: inMonth && picker.allowed(model.year, model.month, model.day)
                    readonly property bool isStart: model.year === picker.start.year && model.month + 1 === picker.start.month
                                                    && model.day === picker.start.day
                    objectName: inMonth ? "picker-day-" + model.day : ""
                    implicitWidth: 40
                    implicitHeight: 34
                    enabled: usable
                    focusPolicy: Qt.StrongFocus
                    // Kept while focused: Qt refuses to take it from the focused day.
                    activeFocusOnTab: activeFocus || (inMonth && model.day === picker.tabDay)
                    onActiveFocusChanged: {
                        if (activeFocus && inMonth)
                            picker.keyDay = model.day;
                    }
                    Keys.onLeftPressed: picker.moveFrom(cell, -1)
                    Keys.onRightPressed: picker.moveFrom(cell, 1)
                    Keys.onUpPressed: picker.moveFrom(cell, -7)
                    Keys.onDownPressed: picker.moveFrom(cell, 7)
                    text: model.day
                    onClicked: picker.dayPicked(model.year, model.month, model.day)
                    background: Rectangle {
                        radius: height / 2
                        color: cell.isStart && cell.inMonth ? NotesLook.primary : "transparent"
                    }
                    FocusMark {
                        shape: cell.background
                        radius: cell.height / 2
                    }
                    contentItem: Text {
                        text: cell.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        opacity: cell.inMonth ? (cell.usable ? 1 : 0.35) : 0
                        color: cell.isStart ? NotesLook.primaryInk : NotesLook.foreground
                    }
                }
            }

            RowLayout {
                visible: picker.choosingTime
                Layout.alignment: Qt.AlignHCenter
                Tumbler {
                    id: hours
                    objectName: "picker-hour"
                    model: 24
                    visibleItemCount: 3
                    delegate: Text {
                        required property int modelData
                        text: (modelData < 10 ? "0" : "") + modelData
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 20
                        color: NotesLook.foreground
                    }
                    Keys.onUpPressed: currentIndex = (currentIndex + 23) % 24
                    Keys.onDownPressed: currentIndex = (currentIndex + 1) % 24
                }
                Text {
                    text: ":"
                    font.pixelSize: 20
                    color: NotesLook.foreground
                }
                Tumbler {
                    id: minutes
                    objectName: "picker-minute"
                    model: 60
                    visibleItemCount: 3
                    delegate: Text {
                        required property int modelData
                        text: (modelData < 10 ? "0" : "") + modelData
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 20
                        color: NotesLook.foreground
                    }
                    Keys.onUpPressed: currentIndex = (currentIndex + 59) % 60
                    Keys.onDownPressed: currentIndex = (currentIndex + 1) % 60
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
                    onClicked: {
                        picker.visible = false;
                        picker.pickedDateTime(picker.pickedYear, picker.pickedMonth, picker.pickedDay,
                                              hours.currentIndex, minutes.currentIndex);
                    }
                }
            }
        }
    }
}
