import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// One shared group: what it spent in the period shown and on what, who owes whom, the
// days with their expenses and the payments. Shown as a page of its own or in the
// Shared tab's right pane (`inPane`: no back and no sync button there).
FocusScope {
    id: view

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    property bool wide: false
    property string groupUlid
    property bool inPane: false
    readonly property alias model: detail

    objectName: "group-detail"
    focus: true

    GroupDetailModel {
        id: detail
        app: view.app
        groupUlid: view.groupUlid
        onFailed: message => {
            if (view.snackHost)
                view.snackHost.showText(message);
        }
        onRefreshed: content.refreshing = false
    }

    Component {
        id: backButton
        BarButton {
            objectName: "group-detail-back"
            theme: view.theme
            iconName: "chevron-left"
            toolTip: "Back"
            onPressedAction: view.app.pop()
        }
    }

    // Without the group: a ring while it loads, else why there is nothing.
    ColumnLayout {
        anchors.fill: parent
        visible: detail.status !== "ready"
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: 12
            visible: !view.inPane
            Loader {
                sourceComponent: backButton
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "group-detail-loading"
                anchors.centerIn: parent
                running: detail.status === "loading"
                visible: running
            }
            EmptyState {
                objectName: "group-detail-missing"
                anchors.centerIn: parent
                visible: detail.status === "missing"
                theme: view.theme
                iconName: "people"
                title: "Group not available"
                message: "You may have left it, or it was deleted."
            }
        }
    }

    LargeTitlePage {
        id: content
        objectName: "group-detail-page"
        anchors.fill: parent
        visible: detail.status === "ready"
        focus: true
        theme: view.theme
        title: detail.name
        caption: detail.caption
        // Narrow pages run under the tab bar; the last rows stay clear of it and of the add button.
        bottomSpace: view.wide || view.inPane ? 96 : 160
        coveredBelow: view.wide || view.inPane ? 0 : 84 + 56
        leading: view.inPane ? null : backButton
        refreshable: true
        onRefresh: detail.refresh()

        actions: [
            SyncStatusButton {
                visible: !view.inPane
                app: view.app
                theme: view.theme
            },
            BarButton {
                objectName: "shared-members"
                theme: view.theme
                iconName: "people"
                toolTip: "People"
                onPressedAction: detail.openMembers()
            },
            BarButton {
                objectName: "shared-edit-group"
                visible: detail.canEdit
                theme: view.theme
                iconName: "edit"
                toolTip: "Edit group"
                onPressedAction: detail.openEdit()
            }
        ]

        // Period: a month for households, the whole trip or one of its months otherwise.
        SlidingSegments {
            objectName: "shared-trip-period"
            visible: !detail.household
            Layout.fillWidth: true
            theme: view.theme
            selected: detail.byMonth
            segments: [{"value": false, "label": "Whole trip"}, {"value": true, "label": "By month"}]
            onChanged: value => detail.setByMonth(value)
        }
        MonthPill {
            objectName: "shared-month-pill"
            visible: detail.showsMonthPill
            Layout.alignment: Qt.AlignHCenter
            theme: view.theme
            label: detail.monthLabel
            onPrevious: detail.previousMonth()
            onNext: detail.nextMonth()
        }

        // Household hero: the month against its budget.
        Rectangle {
            objectName: "shared-month-hero"
            visible: detail.household
            Layout.fillWidth: true
            implicitHeight: monthHero.implicitHeight + 32
            radius: 14
            color: view.theme.surface
            ColumnLayout {
                id: monthHero
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 6
                Text {
                    text: detail.hero.title
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: view.theme.muted
                }
                RowLayout {
                    spacing: 0
                    Text {
                        objectName: "shared-total"
                        Layout.alignment: Qt.AlignBaseline
                        text: detail.hero.total
                        textFormat: Text.PlainText
                        font.pixelSize: 32
                        font.weight: Font.Bold
                        color: view.theme.foreground
                    }
                    Text {
                        objectName: "shared-budget-of"
                        visible: detail.hero.hasBudget
                        Layout.alignment: Qt.AlignBaseline
                        text: detail.hero.budgetSuffix
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: view.theme.muted
                    }
                }
                Text {
                    objectName: "shared-no-budget"
                    visible: !detail.hero.hasBudget
                    text: "No monthly budget set"
                    textFormat: Text.PlainText
                    color: view.theme.muted
                }
                BudgetMeter {
                    objectName: "shared-meter"
                    visible: detail.hero.hasBudget
                    Layout.fillWidth: true
                    theme: view.theme
                    spent: detail.hero.totalMinor
                    budget: detail.hero.budgetMinor
                }
                Text {
                    objectName: "shared-left"
                    visible: detail.hero.hasBudget
                    text: detail.hero.left
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    color: detail.hero.over ? view.theme.expense : view.theme.income
                }
            }
        }

        // Trip hero: the period's spending and my part of it.
        Rectangle {
            objectName: "shared-trip-hero"
            visible: !detail.household
            Layout.fillWidth: true
            implicitHeight: tripHero.implicitHeight + 32
            radius: 14
            color: view.theme.surface
            ColumnLayout {
                id: tripHero
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 6
                Text {
                    objectName: "shared-trip-title"
                    Layout.fillWidth: true
                    text: detail.hero.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: view.theme.muted
                }
                Text {
                    objectName: "shared-trip-total"
                    text: detail.hero.total
                    textFormat: Text.PlainText
                    font.pixelSize: 32
                    font.weight: Font.Bold
                    color: view.theme.foreground
                }
                Text {
                    objectName: "shared-trip-mine"
                    Layout.fillWidth: true
                    text: detail.hero.tripLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: view.theme.muted
                }
            }
        }

        // Who owes whom, over all expenses and payments whatever the period.
        InsetGroup {
            objectName: "shared-balance"
            Layout.fillWidth: true
            theme: view.theme
            header: detail.balance.header
            footer: detail.balance.footer
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(54, myRow.implicitHeight + 16)
                RowLayout {
                    id: myRow
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 12
                    spacing: 12
                    Text {
                        objectName: "shared-my-line"
                        Layout.fillWidth: true
                        text: detail.balance.myLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: detail.balance.myTone < 0 ? view.theme.expense
                             : detail.balance.myTone > 0 ? view.theme.income : view.theme.muted
                    }
                    // Tonal: a light wash of the primary colour under primary text.
                    InlineButton {
                        id: settleButton
                        objectName: "shared-settle"
                        visible: detail.balance.settleShown
                        text: "Settle up"
                        onClicked: detail.settleUp()
                        background: Rectangle {
                            radius: height / 2
                            color: Qt.rgba(view.theme.primary.r, view.theme.primary.g, view.theme.primary.b,
                                           settleButton.down ? 0.24 : 0.14)
                        }
                        contentItem: Text {
                            text: settleButton.text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.weight: Font.DemiBold
                            color: view.theme.primary
                        }
                    }
                }
            }
            Repeater {
                model: detail.balance.debts
                delegate: GroupRow {
                    leftPadding: 16
                    rightPadding: 16
                    required property var modelData
                    required property int index
                    objectName: "shared-debt-" + index
                    theme: view.theme
                    title: modelData
                }
            }
        }

        // Nobody else has joined yet.
        InsetGroup {
            visible: detail.nudge.shown
            Layout.fillWidth: true
            theme: view.theme
            dividerIndent: 60
            GroupRow {
                objectName: "shared-invite-nudge"
                leftPadding: 16
                rightPadding: 16
                theme: view.theme
                title: detail.nudge.title
                subtitle: detail.nudge.subtitle
                chevron: true
                tappable: true
                leading: Component {
                    IconSquare {
                        size: 32
                        color: view.theme.primary
                        iconName: "person"
                    }
                }
                onClicked: detail.openMembers()
            }
        }

        InsetGroup {
            objectName: "shared-by-category"
            visible: detail.categories.length > 0
            Layout.fillWidth: true
            theme: view.theme
            header: "By category"
            dividerIndent: 58
            Repeater {
                model: detail.categories
                delegate: GroupRow {
                    id: categoryRow
                    leftPadding: 16
                    rightPadding: 16
                    required property var modelData
                    theme: view.theme
                    title: modelData.name
                    value: modelData.amount
                    leading: Component {
                        EmojiAvatar {
                            size: 30
                            emoji: categoryRow.modelData.emoji
                            tint: categoryRow.modelData.color
                        }
                    }
                }
            }
        }

        InsetGroup {
            objectName: "shared-spent-by"
            visible: detail.people.length > 0
            Layout.fillWidth: true
            theme: view.theme
            header: "Spent by"
            dividerIndent: 58
            Repeater {
                model: detail.people
                delegate: GroupRow {
                    id: personRow
                    leftPadding: 16
                    rightPadding: 16
                    required property var modelData
                    objectName: "shared-spent-by-" + modelData.member
                    theme: view.theme
                    title: modelData.title
                    subtitle: modelData.subtitle
                    value: modelData.amount
                    leading: Component {
                        MemberAvatar {
                            size: 30
                            name: personRow.modelData.avatarName
                        }
                    }
                }
            }
        }

        // The days, newest first.
        Repeater {
            model: detail.days
            delegate: InsetGroup {
                id: dayGroup
                required property var modelData
                Layout.fillWidth: true
                theme: view.theme
                header: modelData.header
                dividerIndent: 68
                headerTrailing: Component {
                    Text {
                        text: dayGroup.modelData.total
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: view.theme.muted
                    }
                }
                Repeater {
                    model: dayGroup.modelData.rows
                    delegate: GroupRow {
                        id: expenseRow
                        leftPadding: 16
                        rightPadding: 16
                        required property var modelData
                        objectName: "shared-expense-" + modelData.ulid
                        theme: view.theme
                        title: modelData.title
                        subtitle: modelData.line
                        value: modelData.amount
                        tappable: true
                        leading: Component {
                            EmojiAvatar {
                                size: 40
                                emoji: expenseRow.modelData.emoji
                                tint: expenseRow.modelData.color
                            }
                        }
                        onClicked: detail.openExpense(modelData.ulid)
                    }
                }
            }
        }
        EmptyState {
            objectName: "shared-days-empty"
            visible: detail.days.length === 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            theme: view.theme
            iconName: "add"
            title: detail.emptyTitle
            message: detail.emptyMessage
        }

        InsetGroup {
            objectName: "shared-settlements"
            visible: detail.settlements.length > 0
            Layout.fillWidth: true
            theme: view.theme
            header: "Settled up"
            footer: "Select a payment to remove it."
            Repeater {
                model: detail.settlements
                delegate: GroupRow {
                    leftPadding: 16
                    rightPadding: 16
                    required property var modelData
                    objectName: "shared-settlement-" + modelData.ulid
                    theme: view.theme
                    title: modelData.title
                    subtitle: modelData.subtitle
                    value: modelData.amount
                    tappable: true
                    onClicked: detail.removeSettlement(modelData.ulid)
                }
            }
        }
    }

    RoundButton {
        objectName: "shared-add-expense"
        visible: detail.status === "ready"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: view.wide || view.inPane ? 20 : 84
        width: 56
        height: 56
        focusPolicy: Qt.StrongFocus
        ToolTip.visible: hovered
        ToolTip.text: "Add shared expense"
        Accessible.name: "Add shared expense"
        background: Rectangle {
            radius: width / 2
            color: view.theme.primary
        }
        contentItem: BudgetIcon {
            implicitWidth: 28
            implicitHeight: 28
            name: "add"
            color: view.theme.onPrimary
        }
        onClicked: detail.addExpense()
    }
}
