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
    property int year: initialDay[0]
    property int month: initialDay[1] - 1

    objectName: "calendar"
    spacing: 8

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
    MonthGrid {
        id: grid
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        month: calendar.month
        year: calendar.year
        locale: Qt.locale("en_US")
        // The days are the Tab stops, not the grid.
        focusPolicy: Qt.NoFocus
        activeFocusOnTab: false
        delegate: AbstractButton {
            id: cell
            required property var model
            readonly property bool inMonth: model.month === grid.month
            readonly property bool usable: inMonth && calendar.allows(model.year, model.month + 1, model.day)
            readonly property bool initial: model.year === calendar.initialDay[0]
                && model.month + 1 === calendar.initialDay[1] && model.day === calendar.initialDay[2]
            objectName: inMonth ? "calendar-day-" + model.day : ""
            implicitHeight: 36
            enabled: usable
            focusPolicy: Qt.StrongFocus
            onClicked: {
                if (calendar.sheet)
                    calendar.sheet.finish([model.year, model.month + 1, model.day]);
            }
            background: Rectangle {
                radius: height / 2
                color: cell.initial && cell.inMonth ? calendar.theme.primary
                     : cell.hovered && cell.usable ? Qt.rgba(calendar.theme.primary.r, calendar.theme.primary.g, calendar.theme.primary.b, 0.12)
                     : "transparent"
                FocusMark {
                    control: cell
                    radius: cell.height / 2
                }
            }
            contentItem: Text {
                text: cell.model.day
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: cell.initial && cell.inMonth ? calendar.theme.onPrimary
                     : cell.usable ? calendar.theme.foreground
                     : Qt.rgba(calendar.theme.muted.r, calendar.theme.muted.g, calendar.theme.muted.b, 0.4)
            }
        }
    }
}
