import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// A month's days, one group for the keyboard in every picker: Tab enters it on one day (the
// one the keys were last on, else the chosen day, else the first day allowed), the arrows
// move by a day or a week, into the next or last month too, over the days allowed, and
// Enter, Space or a click picks. The picker around it shows the month's name and its own
// previous and next buttons, which move `year` and `month` (0-11).
MonthGrid {
    id: grid

    // The day shown as chosen: [year, month 1-12, day], or [] for none.
    property var chosenDay: []
    // Whether a day may be picked: (year, month 1-12, day) => bool.
    property var allows: (y, m, d) => true
    // The picker's look.
    property color ink: "black"
    property color chosenFill: "#3b82f6"
    property color chosenInk: "white"
    property color hoverFill: "transparent"
    property font dayFont
    property real cellWidth: 40
    property real cellHeight: 36
    // A day's key: the prefix and the day.
    property string dayPrefix: objectName + ".day."

    // A day picked: month 1-12.
    signal picked(int year, int month, int day)

    // The day the keys were last on in the month shown (0 for none): Tab comes back to it.
    property int keyDay: 0
    readonly property int tabDay: {
        const last = new Date(year, month + 1, 0).getDate();
        if (keyDay >= 1 && keyDay <= last && allows(year, month + 1, keyDay))
            return keyDay;
        if (chosenDay.length === 3 && chosenDay[0] === year && chosenDay[1] === month + 1
                && allows(year, month + 1, chosenDay[2]))
            return chosenDay[2];
        for (let day = 1; day <= last; ++day) {
            if (allows(year, month + 1, day))
                return day;
        }
        return 0;
    }

    // Shows the chosen day's month (else `fallback`, [year, month 1-12]) with the keys
    // forgotten: as a picker opens.
    function showChosen(fallback) {
        keyDay = 0;
        const at = chosenDay.length === 3 ? chosenDay : fallback;
        year = at[0];
        month = at[1] - 1;
    }
    // The keys on the day Tab enters on, with the mark; answers whether a day took them.
    function focusTabDay() {
        if (focusDay(tabDay))
            return true;
        // A month just shown lays its days out on the next turn.
        Qt.callLater(() => grid.focusDay(grid.tabDay));
        return false;
    }
    function focusDay(day) {
        const cells = contentItem ? contentItem.children : [];
        for (let i = 0; i < cells.length; ++i) {
            const cell = cells[i];
            if (cell.inMonth !== undefined && cell.inMonth && cell.model.day === day && cell.enabled) {
                keyDay = day;
                cell.forceActiveFocus(Qt.TabFocusReason);
                return true;
            }
        }
        return false;
    }
    function moveFrom(cell, days) {
        const next = new Date(cell.model.year, cell.model.month, cell.model.day + days);
        if (!allows(next.getFullYear(), next.getMonth() + 1, next.getDate()))
            return;
        if (next.getFullYear() !== year || next.getMonth() !== month) {
            year = next.getFullYear();
            month = next.getMonth();
        }
        const day = next.getDate();
        if (!focusDay(day))
            Qt.callLater(() => grid.focusDay(day));
    }

    // The days take the keys, not the grid around them.
    focusPolicy: Qt.NoFocus
    activeFocusOnTab: false
    locale: Qt.locale("en_US")
    spacing: 0

    delegate: T.AbstractButton {
        id: cell

        required property var model
        readonly property bool inMonth: model.month === grid.month
        readonly property bool usable: inMonth && grid.allows(model.year, model.month + 1, model.day)

        objectName: inMonth ? grid.dayPrefix + model.day : ""
        implicitWidth: grid.cellWidth
        implicitHeight: grid.cellHeight
        enabled: usable
        text: model.day
        font: grid.dayFont
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        checkable: false
        checked: inMonth && grid.chosenDay.length === 3 && model.year === grid.chosenDay[0]
                 && model.month + 1 === grid.chosenDay[1] && model.day === grid.chosenDay[2]
        // Kept while focused: Qt refuses to take it from the focused day.
        activeFocusOnTab: activeFocus || (inMonth && model.day === grid.tabDay)
        Accessible.role: Accessible.Button
        Accessible.name: text
        onActiveFocusChanged: {
            if (activeFocus && inMonth)
                grid.keyDay = model.day;
        }
        Keys.onLeftPressed: grid.moveFrom(cell, -1)
        Keys.onRightPressed: grid.moveFrom(cell, 1)
        Keys.onUpPressed: grid.moveFrom(cell, -7)
        Keys.onDownPressed: grid.moveFrom(cell, 7)
        onClicked: grid.picked(model.year, model.month + 1, model.day)

        background: Rectangle {
            radius: height / 2
            color: cell.checked ? grid.chosenFill : cell.hovered && cell.usable ? grid.hoverFill : "transparent"
        }
        FocusMark {
            radius: cell.height / 2
            outset: 0
        }
        contentItem: Text {
            text: cell.text
            textFormat: Text.PlainText
            font: cell.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: cell.inMonth ? (cell.usable ? 1 : 0.35) : 0
            color: cell.checked ? grid.chosenInk : grid.ink
        }
    }
}
