import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Radar
import Zavrik.Kit

// One advisory list: title and menu, All / New, status line, the cards with paging and
// pull to refresh, and on wide layouts the detail pane beside the list.
FocusScope {
    id: screen

    required property var page
    required property bool wide
    // The pane model, for the detail beside the list.
    property var pane: null
    // Opens an advisory above the tabs (narrow layouts).
    signal openItem(string ulid)

    // Which list this is (0 Needs action, 1 Watching, 2 Resolved): the pane keeps its
    // chosen advisory across visits to the section.
    property int listIndex: -1
    property string selectedUlid
    Component.onCompleted: if (pane && listIndex >= 0) selectedUlid = pane.selectedIn(listIndex)
    onSelectedUlidChanged: if (pane && listIndex >= 0) pane.select(listIndex, selectedUlid)
    // Where the sheets sit: the Radar pane, so they centre on it rather than the window.
    property Item sheetHost: null
    readonly property alias list: list

    function refresh() {
        page.refresh();
    }

    Connections {
        target: screen.page
        function onMarkAllSheetRequested() {
            markAllSheet.ask();
        }
    }

    MarkAllSheet {
        id: markAllSheet
        page: screen.page
        host: screen.sheetHost
    }

    SnoozeSheet {
        id: snoozeSheet
        host: screen.sheetHost
    }

    // A card's menu, the desktop's way to what its swipes do: the Menu key, Shift+F10 or a
    // right click on a card of a list whose cards swipe.
    function openCardMenu(card, row, x, y) {
        if (!page.swipeable)
            return;
        cardMenu.ulid = row.ulid;
        cardMenu.canAcknowledge = row.canAcknowledge;
        cardMenu.popup(card, x, y);
    }
    Menu {
        id: cardMenu
        objectName: "card-menu"
        property string ulid
        property bool canAcknowledge: false

        MenuItem {
            objectName: "card-menu-acknowledge"
            text: "Acknowledge"
            visible: cardMenu.canAcknowledge
            height: visible ? implicitHeight : 0
            onTriggered: screen.page.acknowledge(cardMenu.ulid)
        }
        MenuItem {
            objectName: "card-menu-snooze"
            text: "Snooze\u2026"
            onTriggered: {
                const ulid = cardMenu.ulid;
                const page = screen.page;
                snoozeSheet.ask(function (choice) {
                    if (choice)
                        page.snooze(ulid, choice.hours, choice.label);
                });
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.preferredHeight: 56

            Text {
                objectName: "feed-title"
                Layout.fillWidth: true
                text: screen.page.title
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.bold: true
                color: RadarTheme.foreground
            }
            ToolButton {
                id: menuButton
                objectName: "feed-menu"
                text: "\u22EF"
                ToolTip.visible: hovered
                ToolTip.text: "More"
                Accessible.name: "More"
                onClicked: menu.open()

                Menu {
                    id: menu
                    // Wide enough for its item's whole text, and opening leftward from the
                    // button at the window's right edge.
                    width: Math.max(implicitWidth, markAllItem.implicitWidth)
                    x: menuButton.width - width
                    y: menuButton.height

                    MenuItem {
                        id: markAllItem
                        objectName: "mark-all"
                        text: "Mark everything as seen"
                        onTriggered: screen.page.markEverythingSeen()
                    }
                }
            }
        }

        // The list and, on wide layouts, the divider and the detail beside it. Placed by plain
        // bindings: a layout switching its children's fill and visibility while the pane
        // goes narrow and back could keep stale sizes and leave the list at no width.
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "feed-list"
                width: screen.wide ? Math.min(420, body.width) : body.width
                height: body.height
                clip: true
                focus: true
                // Cards that swipe are buttons, each a Tab stop; plain cards make the list one
                // stop. Up and Down move between the cards, Enter or Space opens the current
                // one, the menu key offers its acknowledge and snooze.
                activeFocusOnTab: count > 0 && !screen.page.swipeable
                function step(by) {
                    const at = currentIndex + by;
                    if (at < 0 || at >= count)
                        return;
                    currentIndex = at;
                    // The keyboard moved: the card shows the mark as it does after Tab.
                    if (screen.page.swipeable && currentItem && currentItem.item) {
                        // The view gave it the focus already, for no reason the mark shows.
                        currentItem.item.focus = false;
                        currentItem.item.forceActiveFocus(Qt.TabFocusReason);
                    }
                }
                Keys.onUpPressed: step(-1)
                Keys.onDownPressed: step(1)
                spacing: 12
                leftMargin: 16
                rightMargin: 16
                topMargin: 4
                bottomMargin: 24
                boundsBehavior: Flickable.DragAndOvershootBounds
                keyNavigationEnabled: true
                model: screen.page.items

                property bool pulled: false
                // There is always a current card while there are cards, for the keys.
                onCountChanged: {
                    if (currentIndex < 0 && count > 0)
                        currentIndex = 0;
                }
                // The mark on the current card shows once the keyboard is used here: a key
                // pressed in the list, or the focus coming back to it (by Tab) after the
                // page gave it the focus on opening.
                property bool keyboardUsed: false
                property bool focusedBefore: false
                Keys.onPressed: event => {
                    list.keyboardUsed = true;
                    event.accepted = false;
                }
                onActiveFocusChanged: {
                    // What took the focus inside the list (a filter) is not remembered once the
                    // focus leaves: Tab back into the list lands on the current card.
                    if (!activeFocus) {
                        if (currentItem)
                            currentItem.focus = true;
                        return;
                    }
                    if (focusedBefore)
                        keyboardUsed = true;
                    focusedBefore = true;
                }

                // Within 400 of the end asks for the next page; the feed decides whether one goes out.
                onContentYChanged: {
                    const remaining = originY + contentHeight + bottomMargin - (contentY + height);
                    if (contentHeight > 0 && remaining < 400)
                        screen.page.loadMore();
                }
                onDragEnded: {
                    if (contentY - originY < -72) {
                        pulled = true;
                        screen.page.refresh();
                    }
                }

                header: ColumnLayout {
                    width: list.width - list.leftMargin - list.rightMargin
                    spacing: 8

                    BusyIndicator {
                        objectName: "feed-refreshing"
                        Layout.alignment: Qt.AlignHCenter
                        visible: list.pulled && screen.page.loading
                        running: visible
                    }
                    Row {
                        objectName: "feed-filter"
                        spacing: 4

                        Button {
                            objectName: "filter-all"
                            text: "All"
                            checkable: true
                            checked: screen.page.filter === 0
                            flat: !checked
                            onClicked: screen.chooseFilter(0)
                        }
                        Button {
                            objectName: "filter-new"
                            text: screen.page.newLabel
                            checkable: true
                            checked: screen.page.filter === 1
                            flat: !checked
                            onClicked: screen.chooseFilter(1)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6

                        RadarIcon {
                            objectName: "feed-status-icon"
                            visible: name.length > 0
                            Layout.preferredWidth: 14
                            Layout.preferredHeight: 14
                            name: screen.page.statusIcon
                            color: RadarTheme.muted
                        }
                        Text {
                            objectName: "feed-status"
                            Layout.fillWidth: true
                            text: screen.page.statusText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: RadarTheme.muted
                        }
                    }
                    Item {
                        visible: screen.page.initialLoading
                        Layout.preferredHeight: 200
                    }
                    BusyIndicator {
                        objectName: "feed-loading"
                        Layout.alignment: Qt.AlignHCenter
                        visible: screen.page.initialLoading
                        running: visible
                    }
                    Item {
                        Layout.preferredHeight: 4
                    }
                }

                footer: Item {
                    width: list.width - list.leftMargin - list.rightMargin
                    height: footerContent.implicitHeight + 12

                    Loader {
                        id: footerContent
                        y: 12
                        width: parent.width
                        sourceComponent: screen.page.initialLoading ? null
                                       : screen.page.empty ? emptyView
                                       : screen.page.loadingMore ? moreSpinner : null
                    }
                }

                delegate: Loader {
                    id: entry

                    required property var model
                    required property int index

                    width: list.width - list.leftMargin - list.rightMargin
                    sourceComponent: screen.page.swipeable ? swipeCard : plainCard
                    Keys.onReturnPressed: screen.open(model.ulid)
                    Keys.onEnterPressed: screen.open(model.ulid)
                    Keys.onSpacePressed: screen.open(model.ulid)
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                            screen.openCardMenu(entry, entry.model, 24, entry.height / 2);
                            event.accepted = true;
                        }
                    }
                    // A card that has the focus by Tab is the current one, kept in view.
                    onActiveFocusChanged: if (activeFocus) list.currentIndex = index
                    FocusMark {
                        control: !screen.page.swipeable && entry.ListView.isCurrentItem && list.keyboardUsed ? list : null
                        radius: 18
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: (point, button) => screen.openCardMenu(entry, entry.model, point.position.x, point.position.y)
                    }

                    // A card that stays after its swipe is made again once the swipe's
                    // own handling has returned.
                    Timer {
                        id: remake
                        interval: 0
                        onTriggered: {
                            entry.active = false;
                            entry.active = true;
                        }
                    }

                    Component {
                        id: swipeCard
                        SwipeableItem {
                            focus: true
                            row: entry.model
                            page: screen.page
                            selected: screen.wide && screen.selectedUlid === entry.model.ulid
                            askSnooze: function (callback) { snoozeSheet.ask(callback); }
                            onOpened: screen.open(entry.model.ulid)
                            onSettled: remake.restart()
                        }
                    }
                    Component {
                        id: plainCard
                        ItemCard {
                            objectName: "card-" + entry.model.ulid
                            row: entry.model
                            selected: screen.wide && screen.selectedUlid === entry.model.ulid
                            onTapped: screen.open(entry.model.ulid)
                        }
                    }
                }
            }

            Rectangle {
                visible: screen.wide
                x: list.width
                width: 1
                height: body.height
                color: RadarTheme.line
            }

            Item {
                objectName: "detail-pane"
                visible: screen.wide
                x: list.width + 1
                width: Math.max(0, body.width - x)
                height: body.height

                ColumnLayout {
                    objectName: "detail-pane-empty"
                    anchors.centerIn: parent
                    visible: screen.selectedUlid.length === 0
                    spacing: 12

                    RadarIcon {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        name: "shield"
                        color: RadarTheme.muted
                    }
                    Text {
                        objectName: "detail-pane-empty-text"
                        Layout.alignment: Qt.AlignHCenter
                        text: "Choose an advisory to see the details."
                        textFormat: Text.PlainText
                        color: RadarTheme.muted
                    }
                }

                Repeater {
                    // A fresh detail for every advisory chosen.
                    model: screen.selectedUlid.length > 0 ? [screen.selectedUlid] : []
                    delegate: Item {
                        id: paneDetail
                        required property string modelData
                        objectName: "pane-" + modelData
                        anchors.fill: parent

                        Loader {
                            anchors.fill: parent
                            active: !!screen.pane
                            sourceComponent: ItemDetailScreen {
                                pane: screen.pane
                                ulid: paneDetail.modelData
                                sheetHost: screen.sheetHost
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: emptyView
        FeedEmpty {
            page: screen.page
        }
    }
    Component {
        id: moreSpinner
        BusyIndicator {
            objectName: "feed-more"
            running: true
        }
    }

    function chooseFilter(value) {
        page.setFilter(value);
        if (wide)
            selectedUlid = "";
    }

    function open(ulid) {
        if (wide)
            selectedUlid = ulid;
        else
            screen.openItem(ulid);
    }

    Binding {
        target: list
        property: "pulled"
        value: false
        when: !screen.page.loading
        restoreMode: Binding.RestoreNone
    }
}
