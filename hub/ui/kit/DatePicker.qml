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
    property alias year: grid.year
    property alias month: grid.month

    function ask(next) {
        request = next;
        grid.showChosen(next.initialDay);
        open();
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

    onOpened: grid.focusTabDay()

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

        MonthDays {
            id: grid
            objectName: "datePicker.grid"
            dayPrefix: "datePicker.day."
            Layout.fillWidth: true
            Layout.preferredWidth: 7 * 40
            chosenDay: picker.request ? picker.request.initialDay : []
            allows: (y, m, d) => picker.request !== null && picker.request.allows(y, m, d)
            ink: HubTheme.foreground
            chosenFill: HubTheme.primary
            chosenInk: HubTheme.primaryForeground
            hoverFill: HubTheme.accent
            dayFont: HubTheme.bodyMedium
            onPicked: (y, m, d) => {
                picker.request.pickDay(y, m, d);
                picker.close();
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
