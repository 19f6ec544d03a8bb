import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// The budget app's home: this month's figures, quick add, your money, the Shared line
// and the month's recent rows. Everything it shows comes from its view-model.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property bool wide: false
    property var entry: ({})
    readonly property alias model: dashboard

    objectName: "dashboard"

    DashboardModel {
        id: dashboard
        app: page.app
        wide: page.wide
    }

    LargeTitlePage {
        id: frame
        anchors.fill: parent
        focus: true
        theme: page.theme
        title: "Zavrik Budget"
        caption: dashboard.caption
        // Narrow, the add button floats over the end of the page.
        bottomSpace: page.wide ? 32 : BudgetKit.roomUnderAddButton
        coveredBelow: page.wide ? 0 : BudgetKit.coveredByAddButton
        refreshable: true
        onRefresh: {
            dashboard.refresh();
            if (!dashboard.refreshing)
                frame.refreshing = false;
        }
        actions: [
            SyncStatusButton {
                app: page.app
                theme: page.theme
            },
            BarButton {
                objectName: "dashboard-settings"
                theme: page.theme
                iconName: "settings"
                toolTip: "Settings"
                onPressedAction: page.app.push("/settings")
            }
        ]

        GridLayout {
            Layout.fillWidth: true
            columns: page.wide ? 2 : 1
            columnSpacing: 20
            rowSpacing: 16

            // First half: month, quick add, your money, Shared.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 5
                Layout.alignment: Qt.AlignTop
                spacing: 16

                Rectangle {
                    objectName: "month-card"
                    Layout.fillWidth: true
                    implicitHeight: monthColumn.implicitHeight + 32
                    radius: 20
                    color: page.theme.surface
                    ColumnLayout {
                        id: monthColumn
                        anchors.fill: parent
                        anchors.margins: 16
                        Text {
                            text: dashboard.monthName
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                            color: page.theme.foreground
                        }
                        // Two equal halves with a rule between them, so the figures never run together.
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 16
                            MonthFigure {
                                objectName: "month-spent"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                theme: page.theme
                                label: "Spent"
                                arrow: "\u2197"
                                value: dashboard.spent
                                model: dashboard
                            }
                            Rectangle {
                                Layout.fillHeight: true
                                Layout.preferredWidth: 1
                                color: page.theme.divider
                            }
                            MonthFigure {
                                objectName: "month-earned"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                theme: page.theme
                                label: "Earned"
                                arrow: "\u2199"
                                value: dashboard.earned
                                model: dashboard
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Repeater {
                        model: [
                            { "label": "Expense", "type": "expense", "mark": "\u2212" },
                            { "label": "Income", "type": "income", "mark": "+" },
                            { "label": "Transfer", "type": "transfer", "mark": "\u21C4" }
                        ]
                        delegate: AbstractButton {
                            id: quick
                            required property var modelData
                            objectName: "quick-" + modelData.type
                            Layout.fillWidth: true
                            implicitHeight: 88
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: modelData.label
                            onClicked: dashboard.quickAdd(modelData.type)
                            background: Rectangle {
                                radius: 18
                                color: page.theme.surface
                                FocusMark {
                                    control: quick
                                    radius: 18
                                }
                            }
                            contentItem: Column {
                                spacing: 6
                                topPadding: 12
                                Rectangle {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: 36
                                    height: 36
                                    radius: 18
                                    color: page.theme.typeColor(quick.modelData.type)
                                    Text {
                                        anchors.centerIn: parent
                                        text: quick.modelData.mark
                                        color: "white"
                                        font.pixelSize: 20
                                        font.bold: true
                                    }
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: quick.modelData.label
                                    color: page.theme.foreground
                                }
                            }
                        }
                    }
                }

                SectionHeader {
                    Layout.fillWidth: true
                    theme: page.theme
                    title: "Your money"
                    actionText: "Folios"
                    actionKey: "your-money-folios"
                    onAction: page.app.go("/accounts")
                }
                Rectangle {
                    objectName: "your-money"
                    Layout.fillWidth: true
                    implicitHeight: moneyColumn.implicitHeight + 16
                    radius: 18
                    color: page.theme.surface
                    ColumnLayout {
                        id: moneyColumn
                        anchors.fill: parent
                        anchors.margins: 8
                        spacing: 0
                        Repeater {
                            model: dashboard.yourMoney
                            delegate: RowLayout {
                                required property var modelData
                                objectName: "your-money-" + modelData.ulid
                                Layout.fillWidth: true
                                Layout.preferredHeight: 52
                                spacing: 12
                                EmojiAvatar {
                                    emoji: modelData.icon
                                    tint: modelData.color.length > 0 ? modelData.color : "#7B8794"
                                    size: 38
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: page.theme.foreground
                                }
                                Text {
                                    objectName: "your-money-balance-" + modelData.ulid
                                    text: modelData.text
                                    color: modelData.negative ? page.theme.expense : page.theme.foreground
                                }
                            }
                        }
                        RowLayout {
                            objectName: "in-your-folios"
                            visible: dashboard.inFolios !== undefined
                            Layout.fillWidth: true
                            Layout.preferredHeight: visible ? 44 : 0
                            Text {
                                Layout.fillWidth: true
                                text: "In your folios"
                                font.bold: true
                                color: page.theme.foreground
                            }
                            Text {
                                text: dashboard.inFolios ? dashboard.inFolios.text : ""
                                font.bold: true
                                color: dashboard.inFolios && dashboard.inFolios.negative ? page.theme.expense : page.theme.foreground
                            }
                        }
                        ItemDelegate {
                            objectName: "your-money-add"
                            visible: dashboard.yourMoney.length === 0
                            Layout.fillWidth: true
                            focusPolicy: Qt.StrongFocus
                            onClicked: page.app.go("/accounts")
                            contentItem: ColumnLayout {
                                spacing: 2
                                Text {
                                    text: "Add a folio that keeps a balance"
                                    font.weight: Font.DemiBold
                                    color: page.theme.foreground
                                }
                                Text {
                                    text: "Savings or Card: see what is in each one here."
                                    color: page.theme.muted
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            Layout.margins: 8
                            text: "Payment tags like Cash have no balance. Spending from them only counts in Spent."
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: page.theme.muted
                        }
                    }
                }

                ItemDelegate {
                    objectName: "shared-balance-line"
                    visible: dashboard.shared !== undefined
                    Layout.fillWidth: true
                    focusPolicy: Qt.StrongFocus
                    onClicked: page.app.go("/shared")
                    background: Rectangle {
                        radius: 18
                        color: page.theme.surface
                    }
                    contentItem: RowLayout {
                        BudgetIcon {
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                            name: "people"
                            color: page.theme.muted
                        }
                        Text {
                            Layout.fillWidth: true
                            text: "Shared"
                            color: page.theme.foreground
                        }
                        Text {
                            objectName: "shared-balance-text"
                            text: dashboard.shared ? dashboard.shared.text : ""
                            color: dashboard.shared && dashboard.shared.owe ? page.theme.expense : page.theme.income
                        }
                        Text {
                            text: "\u203A"
                            color: page.theme.muted
                        }
                    }
                }
            }

            // Second half: Recent.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 6
                Layout.alignment: Qt.AlignTop
                spacing: 12

                SectionHeader {
                    Layout.fillWidth: true
                    theme: page.theme
                    title: dashboard.recentTitle
                    actionText: "See all"
                    actionKey: "recent-see-all"
                    onAction: dashboard.seeAll()
                }
                Repeater {
                    model: dashboard.recent
                    delegate: Rectangle {
                        id: dayCard
                        required property var modelData
                        objectName: "recent-day-" + modelData.key
                        Layout.fillWidth: true
                        implicitHeight: dayColumn.implicitHeight + 16
                        radius: 18
                        color: page.theme.surface
                        ColumnLayout {
                            id: dayColumn
                            anchors.fill: parent
                            anchors.margins: 8
                            spacing: 0
                            Text {
                                Layout.margins: 8
                                text: dayCard.modelData.header
                                font.weight: Font.DemiBold
                                color: page.theme.muted
                            }
                            Repeater {
                                model: dayCard.modelData.rows
                                delegate: TransactionTile {
                                    required property var modelData
                                    objectName: "row-" + modelData.ulid
                                    Layout.fillWidth: true
                                    theme: page.theme
                                    title: modelData.title
                                    meta: modelData.meta
                                    emoji: modelData.emoji
                                    tint: modelData.tint.length > 0 ? modelData.tint : "#7B8794"
                                    type: modelData.type
                                    amount: modelData.amount
                                    note: modelData.note
                                    itemCount: modelData.itemCount
                                    app: page.app
                                    ulid: modelData.ulid
                                    hasImage: modelData.hasImage
                                    pendingPath: modelData.pendingPath
                                    onClicked: dashboard.openTransaction(modelData.ulid)
                                }
                            }
                        }
                    }
                }
                EmptyState {
                    objectName: "recent-empty"
                    visible: !dashboard.loading && dashboard.recent.length === 0
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    theme: page.theme
                    iconName: "add"
                    title: "Nothing yet this month."
                    message: "Add an expense, income or transfer and it shows up here."
                    actionText: "Add transaction"
                    actionKey: "recent-add"
                    onAction: page.app.push("/tx")
                }
            }
        }
    }

    Connections {
        target: dashboard
        function onChanged() {
            if (!dashboard.refreshing)
                frame.refreshing = false;
        }
    }
}
