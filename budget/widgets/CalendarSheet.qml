import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// A month calendar for an adaptive sheet: it answers [year, month, day] of the picked
// day, from `firstDay` to `lastDay` (each [year, month 1-12, day]).
ColumnLayout {
    id: calendar

    required property BudgetTheme theme
    property var sheet: null
    property var firstDay: [2000, 1, 1]
    property var lastDay: [2100, 12, 31]
    property var initialDay: [2000, 1, 1]
    property alias year: days.year
    property alias month: days.month

    objectName: "calendar"
    spacing: 8

    // The keys start on the chosen day, once the sheet has placed its own focus.
    Component.onCompleted: {
        days.showChosen(initialDay);
        Qt.callLater(() => days.focusTabDay());
    }

    function key(y, m, d) {
        return y * 10000 + m * 100 + d;
    }
    function allows(y, m, d) {
        const k = key(y, m, d);
        return k >= key(firstDay[0], firstDay[1], firstDay[2]) && k <= key(lastDay[0], lastDay[1], lastDay[2]);
    }
    readonly property bool canGoBack: year * 12 + month > firstDay[0] * 12 + firstDay[1] - 1
    readonly property bool canGoOn: year * 12 + month < lastDay[0] * 12 + lastDay[1] - 1

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        BarButton {
            objectName: "calendar-previous"
            theme: calendar.theme
            iconName: "chevron-left"
            toolTip: "Previous month"
            active: calendar.canGoBack
            onPressedAction: {
                if (calendar.month === 0) {
                    calendar.month = 11;
                    calendar.year -= 1;
                } else {
                    calendar.month -= 1;
                }
            }
        }
        Text {
            objectName: "calendar-month"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Qt.locale("en_US").standaloneMonthName(calendar.month, Locale.LongFormat) + " " + calendar.year
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: calendar.theme.foreground
        }
        BarButton {
            objectName: "calendar-next"
            theme: calendar.theme
            iconName: "chevron-right"
            toolTip: "Next month"
            active: calendar.canGoOn
            onPressedAction: {
                if (calendar.month === 11) {
                    calendar.month = 0;
                    calendar.year += 1;
                } else {
                    calendar.month += 1;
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
            font.pixelSize: 12
            color: calendar.theme.muted
        }
    }
    MonthDays {
        id: days
        objectName: "calendar-days"
        dayPrefix: "calendar-day-"
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        chosenDay: calendar.initialDay
        allows: (y, m, d) => calendar.allows(y, m, d)
        ink: calendar.theme.foreground
        chosenFill: calendar.theme.primary
        chosenInk: calendar.theme.onPrimary
        hoverFill: Qt.rgba(calendar.theme.primary.r, calendar.theme.primary.g, calendar.theme.primary.b, 0.12)
        onPicked: (y, m, d) => {
            if (calendar.sheet)
                calendar.sheet.finish([y, m, d]);
        }
    }
}
