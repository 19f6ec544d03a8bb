import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtCharts
import Zavrik.Budget

// The month report: summary, the spending of each day as a smooth line, and where it
// went as a donut with ranked category bars. The month is the ledger's.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property bool wide: false
    property var entry: ({})
    readonly property alias model: reports

    objectName: "reports"

    ReportsModel {
        id: reports
        app: page.app
        onChanged: page.refill()
    }

    function refill() {
        if (trendChart.visible)
            reports.fillChart(line, area, axisX, axisY, Qt.rgba(page.theme.muted.r, page.theme.muted.g, page.theme.muted.b, 0.15), page.theme.primary);
    }

    LargeTitlePage {
        id: frame
        anchors.fill: parent
        focus: true
        theme: page.theme
        title: "Reports"
        bottomSpace: page.wide ? 32 : 110
        coveredBelow: page.wide ? 0 : BudgetKit.coveredByBar

        MonthPill {
            objectName: "reports-month"
            Layout.alignment: Qt.AlignHCenter
            theme: page.theme
            label: reports.monthLabel
            onPrevious: reports.stepMonth(-1)
            onNext: reports.stepMonth(1)
        }

        // Summary.
        Rectangle {
            objectName: "reports-summary"
            Layout.fillWidth: true
            implicitHeight: summary.implicitHeight + 32
            radius: 20
            color: page.theme.surface
            ColumnLayout {
                id: summary
                anchors.fill: parent
                anchors.margins: 16
                spacing: 4
                Text {
                    text: "Spent"
                    color: page.theme.muted
                }
                Text {
                    id: spentText
                    objectName: "reports-spent"
                    property real shown: 0
                    property bool started: false
                    text: reports.money(shown, reports.currency)
                    font.pixelSize: 34
                    font.bold: true
                    color: page.theme.foreground
                    Behavior on shown {
                        enabled: spentText.started
                        NumberAnimation {
                            duration: 450
                            easing.type: Easing.OutCubic
                        }
                    }
                    Component.onCompleted: {
                        shown = reports.spent;
                        started = true;
                    }
                    Connections {
                        target: reports
                        function onChanged() {
                            spentText.shown = reports.spent;
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: "Earned"
                            font.pixelSize: 12
                            color: page.theme.muted
                        }
                        Text {
                            objectName: "reports-earned"
                            text: reports.earnedText
                            color: page.theme.income
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: "Net"
                            font.pixelSize: 12
                            color: page.theme.muted
                        }
                        Text {
                            objectName: "reports-net"
                            text: reports.netText
                            color: reports.netNegative ? page.theme.expense : page.theme.primary
                        }
                    }
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: page.wide ? 2 : 1
            columnSpacing: 16
            rowSpacing: 14

            // "Spend trend": left on wide windows, after "Where it went" on narrow ones.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                Layout.row: page.wide ? 0 : 1
                Layout.column: 0
                spacing: 6
                SectionHeader {
                    Layout.fillWidth: true
                    theme: page.theme
                    title: "Spend trend"
                }
                Rectangle {
                    objectName: "reports-trend"
                    Layout.fillWidth: true
                    implicitHeight: page.wide ? 240 : 170
                    radius: 20
                    color: page.theme.surface
                    Text {
                        objectName: "reports-trend-empty"
                        anchors.centerIn: parent
                        visible: !reports.hasSpending
                        text: "No spending yet this month."
                        color: page.theme.muted
                    }
                    ChartView {
                        id: trendChart
                        objectName: "reports-chart"
                        anchors.fill: parent
                        anchors.bottomMargin: 18
                        visible: reports.hasSpending
                        antialiasing: true
                        legend.visible: false
                        backgroundColor: "transparent"
                        plotAreaColor: "transparent"
                        margins.left: 4
                        margins.right: 4
                        margins.top: 4
                        margins.bottom: 0
                        animationOptions: ChartView.SeriesAnimations
                        animationDuration: 350
                        onVisibleChanged: page.refill()
                        Component.onCompleted: page.refill()
                        ValueAxis {
                            id: axisX
                        }
                        ValueAxis {
                            id: axisY
                        }
                        AreaSeries {
                            id: area
                            axisX: axisX
                            axisY: axisY
                            upperSeries: LineSeries {}
                        }
                        LineSeries {
                            id: line
                            axisX: axisX
                            axisY: axisY
                            width: 2.5
                            color: page.theme.primary
                        }
                    }
                    // The tooltip follows the day within reach of the pointer, by hover or touch.
                    MouseArea {
                        objectName: "reports-trend-pointer"
                        anchors.fill: trendChart
                        visible: trendChart.visible
                        hoverEnabled: true
                        function follow(px) {
                            const first = trendChart.mapToPosition(Qt.point(0, 0), line).x;
                            const step = trendChart.mapToPosition(Qt.point(1, 0), line).x - first;
                            const day = reports.dayNear(px, first, step);
                            tip.text = day >= 0 ? reports.tooltip(day) : "";
                            if (day < 0)
                                return;
                            const at = trendChart.mapToPosition(Qt.point(day, reports.dayTotal(day)), line);
                            tip.x = Math.max(0, Math.min(trendChart.width - tip.width, at.x - tip.width / 2));
                            tip.y = Math.max(0, at.y - tip.height - 8);
                        }
                        onEntered: follow(mouseX)
                        onPositionChanged: mouse => follow(mouse.x)
                        onPressed: mouse => follow(mouse.x)
                        onExited: tip.text = ""
                    }
                    // Day labels under the chart.
                    Repeater {
                        model: trendChart.visible ? reports.dayLabels : []
                        delegate: Text {
                            required property var modelData
                            objectName: "reports-day-label-" + modelData.text
                            // Placed again whenever the plot area or the axis range moves.
                            x: {
                                trendChart.plotArea;
                                axisX.min;
                                axisX.max;
                                return trendChart.mapToPosition(Qt.point(modelData.x, 0), line).x - width / 2;
                            }
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 2
                            text: modelData.text
                            font.pixelSize: 11
                            color: page.theme.muted
                        }
                    }
                    Rectangle {
                        id: tip
                        objectName: "reports-tip"
                        property alias text: tipText.text
                        visible: text.length > 0
                        width: Math.min(120, tipText.implicitWidth + 16)
                        height: tipText.implicitHeight + 10
                        radius: 10
                        color: page.theme.foreground
                        Text {
                            id: tipText
                            objectName: "reports-tip-text"
                            anchors.centerIn: parent
                            width: 104
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            color: page.theme.surface
                            font.pixelSize: 12
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                Layout.row: 0
                Layout.column: page.wide ? 1 : 0
                spacing: 6
                SectionHeader {
                    Layout.fillWidth: true
                    theme: page.theme
                    title: "Where it went"
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: where.implicitHeight + 32
                    radius: 20
                    color: page.theme.surface
                    ColumnLayout {
                        id: where
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 16
                        spacing: 10
                        EmptyState {
                            objectName: "reports-where-empty"
                            Layout.fillWidth: true
                            visible: reports.buckets.length === 0
                            theme: page.theme
                            iconName: "piggy-bank"
                            title: "No spending this month"
                            message: "Expense categories show up here once you log some."
                        }
                        Item {
                            objectName: "reports-donut"
                            visible: reports.buckets.length > 0
                            Layout.fillWidth: true
                            Layout.preferredHeight: 190
                            Canvas {
                                id: donut
                                objectName: "reports-donut-canvas"
                                anchors.fill: parent
                                antialiasing: true
                                // Fractions of the turn, moving from the last ones to the new.
                                property var fromShares: []
                                property var toShares: []
                                property real morph: 1
                                // The selected slice thickens, the one before thins back.
                                property int growing: -1
                                property int shrinking: -1
                                property real grow: 1
                                function share(i) {
                                    const a = i < fromShares.length ? fromShares[i] : 0;
                                    const b = i < toShares.length ? toShares[i] : 0;
                                    return a + (b - a) * morph;
                                }
                                function thickness(i) {
                                    const extra = reports.selectedSliceThickness - reports.sliceThickness;
                                    if (i === growing)
                                        return reports.sliceThickness + extra * grow;
                                    if (i === shrinking)
                                        return reports.selectedSliceThickness - extra * grow;
                                    return reports.sliceThickness;
                                }
                                function refill() {
                                    const list = reports.buckets;
                                    const shares = [];
                                    let sum = 0;
                                    for (let i = 0; i < list.length; ++i)
                                        sum += Math.max(0, list[i].total);
                                    for (let i = 0; i < list.length; ++i)
                                        shares.push(sum > 0 ? Math.max(0, list[i].total) / sum : 0);
                                    const now = [];
                                    for (let i = 0; i < Math.max(fromShares.length, toShares.length); ++i)
                                        now.push(share(i));
                                    fromShares = now;
                                    toShares = shares;
                                    morphing.restart();
                                }
                                function select() {
                                    shrinking = growing;
                                    growing = reports.selected;
                                    growth.restart();
                                }
                                onMorphChanged: requestPaint()
                                onGrowChanged: requestPaint()
                                onWidthChanged: requestPaint()
                                onHeightChanged: requestPaint()
                                NumberAnimation on morph {
                                    id: morphing
                                    running: false
                                    from: 0
                                    to: 1
                                    duration: 350
                                    easing.type: Easing.OutCubic
                                }
                                NumberAnimation on grow {
                                    id: growth
                                    running: false
                                    from: 0
                                    to: 1
                                    duration: 350
                                    easing.type: Easing.OutCubic
                                }
                                onPaint: {
                                    const ctx = getContext("2d");
                                    ctx.reset();
                                    const cx = width / 2;
                                    const cy = height / 2;
                                    const hole = reports.donutHole;
                                    const count = Math.max(fromShares.length, toShares.length);
                                    const colours = reports.buckets;
                                    const edges = [];
                                    let at = -Math.PI / 2;
                                    for (let i = 0; i < count; ++i) {
                                        const sweep = share(i) * 2 * Math.PI;
                                        if (sweep <= 0 || i >= colours.length)
                                            continue;
                                        // A band from the hole out to the slice's thickness.
                                        const band = thickness(i);
                                        ctx.beginPath();
                                        ctx.arc(cx, cy, hole + band / 2, at, at + sweep, false);
                                        ctx.lineWidth = band;
                                        ctx.lineCap = "butt";
                                        ctx.strokeStyle = colours[i].color;
                                        ctx.stroke();
                                        edges.push(at);
                                        at += sweep;
                                    }
                                    // Two pixels of the card between slices.
                                    if (edges.length < 2)
                                        return;
                                    ctx.strokeStyle = page.theme.surface;
                                    ctx.lineWidth = 2;
                                    for (let i = 0; i < edges.length; ++i) {
                                        const reach = hole + reports.selectedSliceThickness + 1;
                                        ctx.beginPath();
                                        ctx.moveTo(cx + Math.cos(edges[i]) * (hole - 1), cy + Math.sin(edges[i]) * (hole - 1));
                                        ctx.lineTo(cx + Math.cos(edges[i]) * reach, cy + Math.sin(edges[i]) * reach);
                                        ctx.stroke();
                                    }
                                }
                                Component.onCompleted: refill()
                            }
                            MouseArea {
                                objectName: "reports-donut-pointer"
                                anchors.fill: parent
                                hoverEnabled: true
                                function sliceUnder(mouse) {
                                    return reports.sliceAt(mouse.x - width / 2, mouse.y - height / 2);
                                }
                                onEntered: reports.touchDonut("hover", reports.sliceAt(mouseX - width / 2, mouseY - height / 2))
                                onPositionChanged: mouse => reports.touchDonut(pressed ? "move" : "hover", sliceUnder(mouse))
                                onPressed: mouse => reports.touchDonut("press", sliceUnder(mouse))
                                onReleased: reports.touchDonut("release", -1)
                                onCanceled: reports.touchDonut("release", -1)
                                onExited: reports.touchDonut("leave", -1)
                            }
                            Column {
                                anchors.centerIn: parent
                                Text {
                                    objectName: "reports-donut-label"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: reports.centreLabel
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: page.theme.muted
                                }
                                Text {
                                    objectName: "reports-donut-amount"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: reports.centreAmount
                                    font.bold: true
                                    color: page.theme.foreground
                                }
                            }
                        }
                        Repeater {
                            model: reports.buckets
                            delegate: ColumnLayout {
                                id: bar
                                required property var modelData
                                required property int index
                                objectName: "reports-bar-" + index
                                Layout.fillWidth: true
                                spacing: 6
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 10
                                    EmojiAvatar {
                                        emoji: bar.modelData.icon
                                        tint: bar.modelData.color
                                        size: 34
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: bar.modelData.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: page.theme.foreground
                                    }
                                    Text {
                                        text: bar.modelData.totalText
                                        color: page.theme.foreground
                                    }
                                    Text {
                                        Layout.preferredWidth: 44
                                        horizontalAlignment: Text.AlignRight
                                        text: bar.modelData.pct + "%"
                                        color: page.theme.muted
                                    }
                                }
                                Rectangle {
                                    Layout.fillWidth: true
                                    implicitHeight: 5
                                    radius: 2.5
                                    color: Qt.rgba(fill.color.r, fill.color.g, fill.color.b, 0.12)
                                    Rectangle {
                                        id: fill
                                        property real share: 0
                                        height: parent.height
                                        radius: 2.5
                                        width: parent.width * share
                                        color: bar.modelData.color
                                        Behavior on share {
                                            NumberAnimation {
                                                duration: 500
                                                easing.type: Easing.OutCubic
                                            }
                                        }
                                        Component.onCompleted: share = Qt.binding(() => bar.modelData.pct / 100)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: reports
        function onChanged() {
            donut.refill();
        }
        function onSelectionChanged() {
            donut.select();
        }
    }
}
