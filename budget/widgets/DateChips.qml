import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// The day chooser: "Today", "Yesterday" and a third chip that names another day or opens
// the calendar (an adaptive sheet). Picking passes local midnight of the day; closing the
// calendar without a pick changes nothing.
Flickable {
    id: chips

    required property BudgetAppModel app
    required property BudgetTheme theme
    property date day: new Date()
    readonly property alias model: dayState

    signal picked(date day)

    implicitHeight: 46
    // Room round the chips for the focus mark, inside the clipped area.
    contentWidth: Math.max(width, row.implicitWidth + 8)
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    DayChipsModel {
        id: dayState
        day: chips.day
    }

    function openCalendar() {
        const request = chips.app.sheets.show(calendar);
        request.finished.connect(() => {
            if (request.answered)
                chips.picked(dayState.dayAt(request.value[0], request.value[1], request.value[2]));
        });
    }

    Component {
        id: calendar
        CalendarSheet {
            theme: chips.theme
            firstDay: dayState.firstDay
            lastDay: dayState.lastDay
            initialDay: dayState.initialDay
        }
    }

    RowLayout {
        id: row
        x: chips.contentWidth - implicitWidth - 4
        y: 3
        height: parent.height - 6
        spacing: 8
        BudgetIcon {
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            name: "calendar"
            color: chips.theme.muted
        }
        Repeater {
            model: [
                { "key": "date-today", "state": "today" },
                { "key": "date-yesterday", "state": "yesterday" },
                { "key": "date-other", "state": "other" }
            ]
            delegate: AbstractButton {
                id: chip
                required property var modelData
                readonly property bool selected: dayState.selected === modelData.state
                objectName: modelData.key
                text: modelData.state === "today" ? "Today" : modelData.state === "yesterday" ? "Yesterday" : dayState.otherLabel
                implicitHeight: 34
                implicitWidth: label.implicitWidth + 24
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.checked: selected
                onClicked: {
                    if (modelData.state === "today")
                        chips.picked(dayState.today());
                    else if (modelData.state === "yesterday")
                        chips.picked(dayState.yesterday());
                    else
                        chips.openCalendar();
                }
                background: Rectangle {
                    radius: height / 2
                    color: chip.selected ? Qt.rgba(chips.theme.primary.r, chips.theme.primary.g, chips.theme.primary.b, 0.14)
                                         : chips.theme.background
                    border.width: 1
                    border.color: chips.theme.divider
                    FocusMark {
                        control: chip
                        radius: height / 2
                    }
                }
                contentItem: Text {
                    id: label
                    text: chip.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.weight: chip.selected ? Font.DemiBold : Font.Normal
                    color: chip.selected ? chips.theme.primary : chips.theme.foreground
                }
            }
        }
    }
}
