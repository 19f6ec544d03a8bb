import QtQuick
import Zavrik.Budget

// How much of a budget is spent: a rounded track with a bar from the left, amber past
// 85 % and in the expense colour past the budget. Without a budget the bar is full.
Rectangle {
    id: meter

    property real spent: 0
    property real budget: 0
    property real meterHeight: 6
    // Optional: the pane's theme is found above the meter when none is given.
    property BudgetTheme theme: null

    readonly property BudgetTheme look: theme ? theme : SharedLook.themeOf(parent)
    readonly property real ratio: SharedLook.ratio(spent, budget)
    readonly property color barColor: look ? SharedLook.meterColor(spent, budget, look.expense, look.primary)
                                           : SharedLook.meterColor(spent, budget, "#EF4444", "#6C4BD8")
    // The shown fill moves to a new ratio; the first one is shown at once.
    property real shownRatio: Math.max(0, Math.min(1, ratio))
    property bool _settled: false

    objectName: "budget-meter"
    implicitHeight: meterHeight
    implicitWidth: 120
    height: meterHeight
    radius: meterHeight
    color: look ? Qt.rgba(look.muted.r, look.muted.g, look.muted.b, 0.16) : Qt.rgba(0.48, 0.53, 0.58, 0.16)
    Component.onCompleted: _settled = true

    Behavior on shownRatio {
        enabled: meter._settled
        NumberAnimation { duration: 400; easing.type: Easing.OutCubic }
    }

    Rectangle {
        objectName: "budget-meter-bar"
        height: meter.meterHeight
        width: meter.shownRatio * meter.width
        radius: meter.meterHeight
        color: meter.barColor
    }
}
