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

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + (page.wide ? 32 : 110)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: 16
            width: flick.width - 32
            spacing: 14

            Text {
                Layout.topMargin: 16
                text: "Reports"
                font.pixelSize: 30
                font.weight: Font.ExtraBold
                color: page.theme.foreground
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                ToolButton {
                    objectName: "reports-month-prev"
                    icon.source: "icons/chevron-left.svg"
                    icon.color: page.theme.foreground
                    Accessible.name: "Previous month"
                    onClicked: reports.stepMonth(-1)
                }
                Text {
                    objectName: "reports-month-label"
                    text: reports.monthLabel
                    font.weight: Font.DemiBold
                    color: page.theme.foreground
                }
                ToolButton {
                    objectName: "reports-month-next"
                    icon.source: "icons/chevron-right.svg"
                    icon.color: page.theme.foreground
                    Accessible.name: "Next month"
                    onClicked: reports.stepMonth(1)
                }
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
                        text: reports.money(shown)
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
                                onHovered: (point, state) => {
                                    tip.text = state ? reports.tooltip(point.x) : "";
                                    const at = trendChart.mapToPosition(Qt.point(Math.round(point.x), point.y), line);
                                    tip.x = Math.max(0, Math.min(trendChart.width - tip.width, at.x - tip.width / 2));
                                    tip.y = Math.max(0, at.y - tip.height - 8);
                                }
                            }
                        }
                        // Day labels under the chart.
                        Repeater {
                            model: trendChart.visible ? reports.dayLabels : []
                            delegate: Text {
                                required property var modelData
                                objectName: "reports-day-label-" + modelData.text
                                x: trendChart.mapToPosition(Qt.point(modelData.x, 0), line).x - width / 2
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 2
                                text: modelData.text
                                font.pixelSize: 11
                                color: page.theme.muted
                            }
                        }
                        Rectangle {
                            id: tip
                            property alias text: tipText.text
                            visible: text.length > 0
                            width: Math.min(120, tipText.implicitWidth + 16)
                            height: tipText.implicitHeight + 10
                            radius: 10
                            color: page.theme.foreground
                            Text {
                                id: tipText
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
                                ChartView {
                                    id: donutChart
                                    anchors.fill: parent
                                    antialiasing: true
                                    legend.visible: false
                                    backgroundColor: "transparent"
                                    margins.left: 0
                                    margins.right: 0
                                    margins.top: 0
                                    margins.bottom: 0
                                    animationOptions: ChartView.SeriesAnimations
                                    animationDuration: 350
                                    PieSeries {
                                        id: pie
                                        size: 0.95
                                        holeSize: 0.66
                                        onHovered: (slice, state) => reports.touchDonut(state ? "hover" : "leave", state ? donutSlices.indexOf(slice) : -1)
                                        onPressed: slice => reports.touchDonut("press", donutSlices.indexOf(slice))
                                        onReleased: slice => reports.touchDonut("release", -1)
                                    }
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
    }

    // The donut's slices follow the buckets; the selected one is drawn thicker.
    property var donutSlices: []
    function refillDonut() {
        pie.clear();
        const slices = [];
        const list = reports.buckets;
        for (let i = 0; i < list.length; ++i) {
            const s = pie.append(list[i].name, list[i].total);
            s.color = list[i].color;
            s.borderColor = page.theme.surface;
            s.borderWidth = 2;
            s.labelVisible = false;
            s.explodeDistanceFactor = 0.04;
            slices.push(s);
        }
        donutSlices = slices;
        markSelected();
    }
    function markSelected() {
        for (let i = 0; i < donutSlices.length; ++i)
            donutSlices[i].exploded = i === reports.selected;
    }
    Connections {
        target: reports
        function onChanged() {
            page.refillDonut();
        }
        function onSelectionChanged() {
            page.markSelected();
        }
    }
    Component.onCompleted: refillDonut()
}
