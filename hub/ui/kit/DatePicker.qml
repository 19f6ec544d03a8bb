import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// A month calendar in a popup that answers a DateRequest: a day from its first to its last
// date, or none when closed without one. Open it with `ask(request)`.
T.Popup {
    id: picker

    property DateRequest request: null
    // The month shown.
    property int year: 2000
    property int month: 0

    function ask(next) {
        request = next;
        year = next.initialDay[0];
        month = next.initialDay[1] - 1;
        open();
    }

    // The month's days are one Tab stop, as a desktop group is: Tab reaches the day the keys
    // were last on (else the first day allowed), and the arrows move between the days.
    property int keyDay: 0
    readonly property int tabDay: {
        if (!request)
            return 0;
        const last = new Date(year, month + 1, 0).getDate();
        if (keyDay >= 1 && keyDay <= last && request.allows(year, month + 1, keyDay))
            return keyDay;
        for (let day = 1; day <= last; ++day) {
            if (request.allows(year, month + 1, day))
                return day;
        }
        return 0;
    }

    // The keyboard's place among the days: the day cell of the shown month, focused.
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

    // The arrows move by a day or a week, into the next or last month too, over the days
    // the request allows.
    function moveFrom(cell, days) {
        const next = new Date(cell.model.year, cell.model.month, cell.model.day + days);
        if (!request || !request.allows(next.getFullYear(), next.getMonth() + 1, next.getDate()))
            return;
        if (next.getFullYear() !== year || next.getMonth() !== month) {
            year = next.getFullYear();
            month = next.getMonth();
        }
        const day = next.getDate();
        if (!focusDay(day))
            Qt.callLater(() => picker.focusDay(day));
    }

    // Months counted from year 0, to compare the shown month with the range.
    function monthIndex(parts) {
        return parts[0] * 12 + parts[1] - 1;
    }
    readonly property bool canGoBack: request !== null && year * 12 + month > monthIndex(request.firstDay)
    readonly property bool canGoOn: request !== null && year * 12 + month < monthIndex(request.lastDay)

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 16
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    objectName: "datePicker"

    onOpened: {
        if (request)
            focusDay(request.initialDay[2]);
    }

    onClosed: {
        if (request && !request.done)
            request.cancel();
        request = null;
    }

    background: Rectangle {
        radius: HubTheme.dialogRadius
        color: HubTheme.dialogBackground
        border.width: 1
        border.color: HubTheme.border
    }

    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            Layout.fillWidth: true

            IconButton {
                objectName: "datePicker.previous"
                iconName: "chevron-left"
                iconSize: 16
                toolTip: "Previous month"
                enabled: picker.canGoBack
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
                objectName: "datePicker.month"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: new Date(picker.year, picker.month, 1).toLocaleDateString(Qt.locale("en_US"), "MMMM yyyy")
                textFormat: Text.PlainText
                font: HubTheme.titleMedium
                color: HubTheme.foreground
            }
            IconButton {
                objectName: "datePicker.next"
                iconName: "chevron-right"
                iconSize: 16
                toolTip: "Next month"
                enabled: picker.canGoOn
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
            Layout.fillWidth: true
            locale: Qt.locale("en_US")
            delegate: Text {
                required property string shortName
                text: shortName
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font: HubTheme.bodySmall
                color: HubTheme.mutedForeground
            }
        }

        MonthGrid {
            id: grid
            objectName: "datePicker.grid"
            // The days take the keys, not the grid around them.
            focusPolicy: Qt.NoFocus
            activeFocusOnTab: false
            Layout.fillWidth: true
            Layout.preferredWidth: 7 * 40
            month: picker.month
            year: picker.year
            locale: Qt.locale("en_US")

            delegate: T.AbstractButton {
                id: cell

                required property var model
                readonly property bool inMonth: model.month === grid.month
                readonly property bool usable: inMonth && picker.request !== null
                    && picker.request.allows(model.year, model.month + 1, model.day)
                readonly property bool isInitial: picker.request !== null
                    && model.year === picker.request.initialDay[0] && model.month + 1 === picker.request.initialDay[1]
                    && model.day === picker.request.initialDay[2]

                objectName: inMonth ? "datePicker.day." + model.day : ""
                implicitWidth: 40
                implicitHeight: 36
                enabled: usable
                text: model.day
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
                onClicked: {
                    picker.request.pickDay(model.year, model.month + 1, model.day);
                    picker.close();
                }

                background: Rectangle {
                    radius: height / 2
                    color: cell.isInitial && cell.inMonth ? HubTheme.primary
                         : cell.hovered && cell.usable ? HubTheme.accent : "transparent"
                }
                FocusMark {
                    radius: height / 2
                    outset: 0
                }
                contentItem: Text {
                    text: cell.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: HubTheme.bodyMedium
                    opacity: cell.inMonth ? (cell.usable ? 1 : 0.35) : 0
                    color: cell.isInitial ? HubTheme.primaryForeground : HubTheme.foreground
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            TextButton {
                objectName: "datePicker.cancel"
                text: "Cancel"
                onClicked: picker.close()
            }
        }
    }
}
