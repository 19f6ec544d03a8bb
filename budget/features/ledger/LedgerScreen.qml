import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// The ledger tab: search, type segments and month pill over the month's rows grouped by
// day; a row swipes right to left, or takes Delete or its context menu's "Delete", to
// delete with Undo. Wide windows show the selected row's details beside the list.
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

    // One context menu for every row: what it does applies to the row it opened on.
    function openRowMenu(ulid, index, item, x, y) {
        rowMenu.ulid = ulid;
        rowMenu.index = index;
        rowMenu.popup(item, x, y);
    }
    Menu {
        id: rowMenu
        property string ulid
        property int index: -1
        objectName: "ledger-row-menu"
        MenuItem {
            objectName: "row-menu-delete"
            text: "Delete"
            onTriggered: page.removeByKeys(rowMenu.ulid, rowMenu.index)
        }
    }

    // A row deleted from the keyboard hands the keys to the row that takes its place (or the
    // one above at the end), so the next Delete or arrow goes on from there.
    function removeByKeys(ulid, index) {
        ledger.remove(ulid);
        Qt.callLater(() => {
            list.forceLayout();
            if (list.count === 0) {
                const first = page.nextItemInFocusChain(true);
                if (first)
                    first.forceActiveFocus(Qt.TabFocusReason);
                return;
            }
            const at = Math.min(index, list.count - 1);
            list.positionViewAtIndex(at, ListView.Contain);
            const next = list.itemAtIndex(at);
            if (next)
                next.keyTarget.forceActiveFocus(Qt.TabFocusReason);
        });
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        LargeTitlePage {
            id: frame
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 5
            focus: true
            theme: page.theme
            title: "Ledger"
            scroller: list
            actions: [
                SyncStatusButton {
                    app: page.app
                    theme: page.theme
                }
            ]

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "ledger-list"
                    anchors.fill: parent
                    clip: true
                    model: ledger
                    // Narrow, the add button floats over the end of the list.
                    bottomMargin: page.wide ? 32 : BudgetKit.roomUnderAddButton
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    // Title, search, type segments and month scroll with the rows.
                    header: ColumnLayout {
                        width: ListView.view.width
                        spacing: 0
                        Item {
                            implicitHeight: frame.barHeight
                        }
                        LargeTitleBlock {
                            Layout.fillWidth: true
                            Layout.leftMargin: 20
                            Layout.rightMargin: 20
                            theme: page.theme
                            title: frame.title
                        }
                        TextField {
                            id: search
                            objectName: "ledger-search"
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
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
                        SlidingSegments {
                            objectName: "ledger-types"
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            Layout.topMargin: 10
                            theme: page.theme
                            selected: ledger.typeValue
                            segments: [
                                { "value": "all", "label": "All" },
                                { "value": "expense", "label": "Expense" },
                                { "value": "income", "label": "Income" },
                                { "value": "transfer", "label": "Transfer" }
                            ]
                            onChanged: value => ledger.setType(value)
                        }
                        MonthPill {
                            objectName: "ledger-month"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 12
                            Layout.bottomMargin: 8
                            theme: page.theme
                            label: ledger.monthLabel
                            onPrevious: ledger.stepMonth(-1)
                            onNext: ledger.stepMonth(1)
                        }
                    }
                    // Loading, an error or an empty month: under the header, in the rows' place.
                    footer: Item {
                        readonly property bool showing: ledger.loading || ledger.error.length > 0 || ledger.empty
                        width: ListView.view.width
                        height: showing ? Math.max(220, ListView.view.height - (ListView.view.headerItem ? ListView.view.headerItem.height : 0)) : 0
                        visible: showing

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
                            visible: ledger.empty && !ledger.loading && ledger.error.length === 0
                            theme: page.theme
                            iconName: ledger.emptyIcon
                            title: ledger.emptyTitle
                            message: ledger.emptyMessage
                        }
                    }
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
                        required property int index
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
                        readonly property Item keyTarget: tile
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
                            // The swipe's desktop twins: Delete, and a context menu by
                            // right click or the menu key.
                            Keys.onDeletePressed: page.removeByKeys(row.ulid, row.index)
                            Keys.onPressed: event => {
                                if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                                    page.openRowMenu(row.ulid, row.index, tile, tile.width / 2, tile.height / 2);
                                    event.accepted = true;
                                }
                            }
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: eventPoint => page.openRowMenu(row.ulid, row.index, tile, eventPoint.position.x, eventPoint.position.y)
                            }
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
