import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The ledger tab: search, type segments and month pill over the month's rows grouped by
// day; a row swipes right to left to delete with Undo. Wide windows show the selected
// row's details beside the list.
FocusScope {
    id: page

    required property BudgetAppModel app
    required property BudgetTheme theme
    property SnackHost snackHost: null
    property bool wide: false
    property var entry: ({})
    readonly property alias model: ledger

    objectName: "ledger"

    LedgerModel {
        id: ledger
        app: page.app
        snackHost: page.snackHost
        wide: page.wide
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 5
            spacing: 0

            // Title bar.
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 12
                Layout.topMargin: 16
                Text {
                    Layout.fillWidth: true
                    text: "Ledger"
                    font.pixelSize: 30
                    font.weight: Font.ExtraBold
                    color: page.theme.foreground
                }
                SyncStatusButton {
                    app: page.app
                    theme: page.theme
                }
            }

            TextField {
                id: search
                objectName: "ledger-search"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                placeholderText: "Search notes"
                leftPadding: 36
                rightPadding: clear.visible ? 40 : 12
                inputMethodHints: Qt.ImhNoPredictiveText
                Component.onCompleted: text = ledger.query
                onTextEdited: ledger.setQuery(text)
                Image {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    source: "icons/search.svg"
                    sourceSize.width: 18
                    sourceSize.height: 18
                }
                ToolButton {
                    id: clear
                    objectName: "ledger-search-clear"
                    visible: search.text.length > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon.source: "icons/close.svg"
                    icon.color: page.theme.muted
                    ToolTip.visible: hovered
                    ToolTip.text: "Clear search"
                    Accessible.name: "Clear search"
                    onClicked: {
                        search.clear();
                        ledger.setQuery("");
                    }
                }
            }

            // Type segments.
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 10
                implicitHeight: 36
                radius: 10
                color: Qt.rgba(page.theme.muted.r, page.theme.muted.g, page.theme.muted.b, 0.14)
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 2
                    spacing: 2
                    Repeater {
                        model: [
                            { "value": "all", "label": "All" },
                            { "value": "expense", "label": "Expense" },
                            { "value": "income", "label": "Income" },
                            { "value": "transfer", "label": "Transfer" }
                        ]
                        delegate: AbstractButton {
                            id: segment
                            required property var modelData
                            readonly property bool chosen: ledger.typeValue === modelData.value
                            objectName: "ledger-type-" + modelData.value
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: modelData.label
                            onClicked: ledger.setType(modelData.value)
                            background: Rectangle {
                                radius: 8
                                color: segment.chosen ? page.theme.surface : "transparent"
                                border.width: segment.visualFocus ? 2 : 0
                                border.color: page.theme.primary
                            }
                            contentItem: Text {
                                text: segment.modelData.label
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.weight: segment.chosen ? Font.DemiBold : Font.Normal
                                color: page.theme.foreground
                            }
                        }
                    }
                }
            }

            // Month pill.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 12
                spacing: 4
                ToolButton {
                    objectName: "month-prev"
                    icon.source: "icons/chevron-left.svg"
                    icon.color: page.theme.foreground
                    Accessible.name: "Previous month"
                    onClicked: ledger.stepMonth(-1)
                }
                Text {
                    objectName: "month-label"
                    text: ledger.monthLabel
                    font.weight: Font.DemiBold
                    color: page.theme.foreground
                }
                ToolButton {
                    objectName: "month-next"
                    icon.source: "icons/chevron-right.svg"
                    icon.color: page.theme.foreground
                    Accessible.name: "Next month"
                    onClicked: ledger.stepMonth(1)
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyIndicator {
                    objectName: "ledger-loading"
                    anchors.centerIn: parent
                    running: ledger.loading
                    visible: running
                }
                Text {
                    objectName: "ledger-error"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: ledger.error.length > 0
                    text: ledger.error
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: page.theme.foreground
                }
                EmptyState {
                    objectName: "ledger-empty"
                    anchors.centerIn: parent
                    visible: ledger.empty
                    theme: page.theme
                    iconName: ledger.emptyIcon
                    title: ledger.emptyTitle
                    message: ledger.emptyMessage
                }

                ListView {
                    id: list
                    objectName: "ledger-list"
                    anchors.fill: parent
                    anchors.topMargin: 8
                    visible: !ledger.empty && ledger.error.length === 0 && !ledger.loading
                    clip: true
                    model: ledger
                    bottomMargin: page.wide ? 32 : 110
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    section.property: "dayKey"
                    section.delegate: Item {
                        id: dayHeader
                        required property string section
                        // Read again on every regrouping: a kept header may change its total.
                        readonly property var info: ledger.revision >= 0 ? ledger.day(section) : ({})
                        objectName: "day-" + section
                        width: ListView.view.width
                        height: 40
                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 28
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 6
                            text: dayHeader.info.header
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: page.theme.muted
                        }
                        Text {
                            objectName: "day-total-" + dayHeader.section
                            anchors.right: parent.right
                            anchors.rightMargin: 28
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 6
                            visible: dayHeader.info.total.length > 0
                            text: dayHeader.info.total
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: page.theme.muted
                        }
                    }
                    delegate: Item {
                        id: row
                        required property string ulid
                        required property string type
                        required property string title
                        required property string emoji
                        required property string tint
                        required property string meta
                        required property string note
                        required property string amount
                        required property bool hasImage
                        required property string pendingPath
                        required property int itemCount
                        required property bool selected

                        objectName: "dismiss-" + ulid
                        width: ListView.view.width
                        height: tile.implicitHeight
                        clip: true

                        // Behind the row: what a swipe to the left does.
                        Rectangle {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            visible: tile.x < 0
                            color: page.theme.expense
                            RowLayout {
                                anchors.right: parent.right
                                anchors.rightMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Image {
                                    source: "icons/delete.svg"
                                    sourceSize.width: 18
                                    sourceSize.height: 18
                                }
                                Text {
                                    text: "Delete"
                                    color: "white"
                                    font.weight: Font.DemiBold
                                }
                            }
                        }

                        TransactionTile {
                            id: tile
                            objectName: "row-" + row.ulid
                            width: parent.width - 32
                            theme: page.theme
                            title: row.title
                            meta: row.meta
                            emoji: row.emoji
                            tint: row.tint.length > 0 ? row.tint : "#7B8794"
                            type: row.type
                            amount: row.amount
                            note: row.note
                            itemCount: row.itemCount
                            app: page.app
                            ulid: row.ulid
                            hasImage: row.hasImage
                            pendingPath: row.pendingPath
                            receiptTappable: true
                            onReceiptTapped: page.app.openReceipt(row.ulid, row.pendingPath)
                            background: Rectangle {
                                color: row.selected ? Qt.rgba(page.theme.primary.r, page.theme.primary.g, page.theme.primary.b, 0.08)
                                                    : page.theme.surface
                            }
                            onClicked: ledger.activate(row.ulid)
                            Component.onCompleted: x = 16
                        }

                        // Right to left only: the row never moves to the right.
                        DragHandler {
                            id: swipe
                            target: tile
                            yAxis.enabled: false
                            xAxis.minimum: 16 - row.width
                            xAxis.maximum: 16
                            onActiveChanged: {
                                if (active)
                                    return;
                                if (tile.x < 16 - row.width * 0.4)
                                    ledger.remove(row.ulid);
                                else
                                    tile.x = 16;
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            visible: page.wide
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: page.theme.divider
        }

        TransactionDetailPane {
            visible: page.wide
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 4
            theme: page.theme
            ledger: page.model
            app: page.app
        }
    }
}
