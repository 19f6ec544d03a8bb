import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Zavrik.Hub

// The workspace's own budget page: this month's spent and earned, the folios that hold
// money, the shared balance and this month's recent transactions, each opening its sheet.
// While budget needs the password again it is only the reconnect card.
FocusScope {
    id: page
    objectName: "budgetScreen"

    readonly property BudgetPageModel model: budgetModel

    // An empty ulid opens the sheet of a new transaction.
    function openSheet(ulid) {
        const sheet = budgetModel.openSheet(ulid);
        if (!sheet)
            return;
        PageKit.showSheet(page, sheet.title, sheetBody, () => budgetModel.closeSheet());
    }

    function toneColor(tone) {
        if (tone === "success")
            return HubTheme.success;
        if (tone === "destructive")
            return HubTheme.destructive;
        if (tone === "muted")
            return HubTheme.mutedForeground;
        return HubTheme.foreground;
    }

    // Keeps a line reached with Tab in view.
    function reveal(item) {
        const at = item.mapToItem(scroller.contentItem, 0, 0);
        if (at.y < scroller.contentY)
            scroller.contentY = Math.max(0, at.y - 12);
        else if (at.y + item.height > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height, at.y + item.height - scroller.height + 12);
    }

    property Component sheetBody: Component {
        TransactionSheet {
            sheet: budgetModel.sheet
        }
    }

    BudgetPageModel {
        id: budgetModel
        objectName: "budget.model"
        hub: Hub
    }

    Connections {
        target: budgetModel
        function onNotice(text) {
            PageKit.toast(page, text);
        }
    }

    ReconnectCard {
        objectName: "budget.reconnect"
        anchors.centerIn: parent
        width: Math.min(380, parent.width)
        visible: budgetModel.needsSignIn
        app: "budget"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !budgetModel.needsSignIn
        enabled: visible

        PageHeader {
            objectName: "budget.header"
            Layout.fillWidth: true
            title: "Budget"
            subtitle: budgetModel.monthLabel
            action: FilledButton {
                id: addButton
                objectName: "budget.add"
                text: "Add"
                enabled: budgetModel.hasFolios
                onClicked: page.openSheet("")

                contentItem: Row {
                    spacing: 6

                    HubIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "add"
                        size: 18
                        color: HubTheme.primaryForeground
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: addButton.text
                        textFormat: Text.PlainText
                        font: addButton.font
                        color: HubTheme.primaryForeground
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                anchors.centerIn: parent
                width: Math.min(380, parent.width)
                spacing: 8
                visible: budgetModel.loadError.length > 0

                Text {
                    objectName: "budget.error"
                    width: parent.width
                    text: budgetModel.loadError
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: HubTheme.bodyMedium
                    color: HubTheme.mutedForeground
                }
                TextButton {
                    objectName: "budget.retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Try again"
                    onClicked: budgetModel.retry()
                }
            }

            EmptyState {
                objectName: "budget.empty"
                anchors.centerIn: parent
                width: Math.min(380, parent.width)
                visible: budgetModel.ready && !budgetModel.hasFolios && budgetModel.loadError.length === 0
                icon: "piggy-bank"
                title: "Your folios will appear here"
                message: "They arrive with the first sync. Folios are set up in the Zavrik Budget app."
                action: OutlinedButton {
                    objectName: "budget.syncNow"
                    text: "Sync now"
                    onClicked: budgetModel.syncNow()
                }
            }

            Flickable {
                id: scroller
                objectName: "budget.scroll"
                anchors.fill: parent
                visible: budgetModel.ready && budgetModel.hasFolios && budgetModel.loadError.length === 0
                clip: true
                contentWidth: width
                contentHeight: body.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: body
                    x: 32
                    width: scroller.width - 64
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12

                        Repeater {
                            model: [
                                { key: "budget.spent", label: "Spent this month", value: budgetModel.spent, tone: "destructive" },
                                { key: "budget.earned", label: "Earned this month", value: budgetModel.earned, tone: "success" }
                            ]

                            delegate: GlassCard {
                                required property var modelData
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1

                                Column {
                                    spacing: 6

                                    Text {
                                        text: modelData.label
                                        textFormat: Text.PlainText
                                        font: PageKit.font(HubTheme.fontFamilies, 13, Font.Normal)
                                        color: HubTheme.mutedForeground
                                    }
                                    Text {
                                        objectName: modelData.key
                                        text: modelData.value
                                        textFormat: Text.PlainText
                                        font: PageKit.font(HubTheme.fontFamilies, 22, Font.DemiBold, -0.3)
                                        color: page.toneColor(modelData.tone)
                                    }
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "budget.otherCurrencies"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: budgetModel.otherCurrencies
                        textFormat: Text.PlainText
                        font: PageKit.font(HubTheme.fontFamilies, 12.5, Font.Normal)
                        color: HubTheme.mutedForeground
                        wrapMode: Text.Wrap
                    }

                    SectionTitle {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        text: "Your money"
                    }

                    Flow {
                        Layout.fillWidth: true
                        spacing: 12
                        visible: budgetModel.folioCards.length > 0

                        Repeater {
                            model: budgetModel.folioCards

                            delegate: GlassCard {
                                id: folioCard
                                required property var modelData
                                objectName: modelData.total ? "budget.inFolios" : "budget.folio." + modelData.key
                                width: 210

                                Column {
                                    spacing: 6

                                    Text {
                                        objectName: folioCard.objectName + ".label"
                                        width: parent.width
                                        text: folioCard.modelData.label
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font: PageKit.font(HubTheme.fontFamilies, 14, Font.DemiBold)
                                        color: folioCard.modelData.total ? HubTheme.mutedForeground : HubTheme.foreground
                                    }
                                    Text {
                                        objectName: folioCard.objectName + ".amount"
                                        text: folioCard.modelData.amount
                                        textFormat: Text.PlainText
                                        font: PageKit.font(HubTheme.fontFamilies, 18,
                                                           folioCard.modelData.total ? Font.Bold : Font.DemiBold)
                                        color: folioCard.modelData.negative ? HubTheme.destructive : HubTheme.foreground
                                    }
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "budget.noBalance"
                        Layout.fillWidth: true
                        visible: budgetModel.folioCards.length === 0
                        text: "Add a folio that keeps a balance, like Savings or Card, in the Zavrik Budget app to see what is in it here."
                        textFormat: Text.PlainText
                        font: HubTheme.bodyMedium
                        color: HubTheme.mutedForeground
                        wrapMode: Text.Wrap
                    }

                    Text {
                        objectName: "budget.paymentTags"
                        Layout.fillWidth: true
                        text: "Payment tags like Cash have no balance. Spending from them only counts in Spent."
                        textFormat: Text.PlainText
                        font: PageKit.font(HubTheme.fontFamilies, 12.5, Font.Normal)
                        color: HubTheme.mutedForeground
                        wrapMode: Text.Wrap
                    }

                    GlassCard {
                        objectName: "budget.shared"
                        Layout.fillWidth: true
                        visible: budgetModel.sharedShown

                        RowLayout {
                            spacing: 10

                            HubIcon {
                                name: "people"
                                size: 20
                                color: HubTheme.foreground
                            }
                            Text {
                                Layout.fillWidth: true
                                text: "Shared"
                                textFormat: Text.PlainText
                                font: HubTheme.bodyMedium
                                color: HubTheme.foreground
                            }
                            Text {
                                objectName: "budget.shared.amount"
                                text: budgetModel.sharedLead + budgetModel.sharedAmount
                                textFormat: Text.PlainText
                                font: PageKit.font(HubTheme.fontFamilies, 14, Font.DemiBold)
                                color: budgetModel.sharedOwed ? HubTheme.success : HubTheme.destructive
                            }
                        }
                    }

                    SectionTitle {
                        objectName: "budget.recent"
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        text: budgetModel.recentTitle
                    }

                    GlassCard {
                        objectName: "budget.recentCard"
                        Layout.fillWidth: true
                        visible: recentLines.count > 0
                        topPadding: 8
                        bottomPadding: 8
                        leftPadding: 8
                        rightPadding: 8

                        Column {
                            Repeater {
                                id: recentLines
                                model: budgetModel.recent

                                delegate: Column {
                                    id: line

                                    required property string ulid
                                    required property string header
                                    required property string icon
                                    required property string title
                                    required property string subtitle
                                    required property string amount
                                    required property string tone

                                    width: parent ? parent.width : 0

                                    Text {
                                        objectName: "budget.day." + line.ulid
                                        visible: line.header.length > 0
                                        leftPadding: 12
                                        topPadding: 10
                                        bottomPadding: 4
                                        text: line.header
                                        textFormat: Text.PlainText
                                        font: PageKit.font(HubTheme.fontFamilies, 12, Font.DemiBold)
                                        color: HubTheme.mutedForeground
                                    }

                                    TransactionTile {
                                        id: tileItem
                                        objectName: "budget.txn." + line.ulid
                                        width: line.width
                                        glyph: line.icon
                                        title: line.title
                                        subtitle: line.subtitle
                                        amount: line.amount
                                        amountColor: page.toneColor(line.tone)
                                        onActivated: page.openSheet(line.ulid)
                                        onActiveFocusChanged: {
                                            if (activeFocus)
                                                page.reveal(tileItem);
                                        }
                                    }
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "budget.recentEmpty"
                        Layout.fillWidth: true
                        visible: recentLines.count === 0
                        text: "Nothing yet this month."
                        textFormat: Text.PlainText
                        font: HubTheme.bodyMedium
                        color: HubTheme.mutedForeground
                    }
                }
            }
        }
    }
}
