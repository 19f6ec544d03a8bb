import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// A scrolling page whose large title collapses into a pinned, frosted bar once its own
// scroll offset passes 44 (strictly). Content goes in as children; `actions` sit at the
// bar's end. Scrolling inside nested views never collapses it: only this page's own
// flickable is read. A page that is one long list sets `scroller` to that list: the list
// fills the page, scrolls the title (a LargeTitleBlock in its header) away itself and so
// still builds only the rows on screen.
FocusScope {
    id: page

    required property BudgetTheme theme
    property string title
    property string caption
    property real bottomSpace: 32
    // What floats over the page's lower edge (a bottom bar, an add button): the keyboard's
    // place is kept above it.
    property real coveredBelow: 0
    property Component leading: null
    property alias actions: actionRow.data
    default property alias content: body.data
    property Flickable scroller: null
    readonly property Flickable flickable: scroller ? scroller : flick
    // Pull to refresh: `refresh` when pulled far enough or on F5; the caller clears
    // `refreshing`.
    property bool refreshable: false
    property bool refreshing: false
    property bool collapsed: false

    signal refresh

    function startRefresh() {
        if (!refreshable || refreshing)
            return;
        refreshing = true;
        refresh();
    }

    // The desktop's way to refresh. Two refreshable pages side by side share the key: either
    // one's refresh syncs the whole budget.
    Shortcut {
        sequence: "F5"
        enabled: page.refreshable && page.visible
        onActivated: page.startRefresh()
        onActivatedAmbiguously: page.startRefresh()
    }

    readonly property real barHeight: 56

    Connections {
        target: page.flickable
        function onContentYChanged() {
            const f = page.flickable;
            const next = f.contentY - f.originY > 44;
            if (next !== page.collapsed)
                page.collapsed = next;
        }
        function onDragEnded() {
            const f = page.flickable;
            if (f.contentY - f.originY < -64)
                page.startRefresh();
        }
    }

    Flickable {
        id: flick
        objectName: "large-title-flick"
        readonly property real coveredBelow: page.coveredBelow
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.scroller ? height
                                     : page.barHeight + titleBlock.implicitHeight + body.implicitHeight + page.bottomSpace
        interactive: page.scroller === null
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            visible: page.scroller === null
        }

        LargeTitleBlock {
            id: titleBlock
            visible: page.scroller === null
            y: page.barHeight
            x: 20
            width: flick.width - 40
            theme: page.theme
            title: page.title
            caption: page.caption
        }
        ColumnLayout {
            id: body
            y: page.scroller ? 0 : page.barHeight + titleBlock.implicitHeight
            x: page.scroller ? 0 : 16
            width: page.scroller ? flick.width : flick.width - 32
            height: page.scroller ? flick.height : implicitHeight
            spacing: 16
        }
    }

    BusyIndicator {
        objectName: "refresh-indicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.barHeight
        running: page.refreshing
        visible: running
    }

    // The compact bar: see-through while expanded, frosted with a thin border once collapsed.
    Item {
        id: bar
        objectName: "large-title-bar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: page.barHeight

        Rectangle {
            objectName: "large-title-glass"
            anchors.fill: parent
            color: Qt.rgba(page.theme.background.r, page.theme.background.g, page.theme.background.b, 0.88)
            opacity: page.collapsed ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: 180 }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 0.5
                color: page.theme.divider
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            Loader {
                active: page.leading !== null
                visible: active
                sourceComponent: page.leading
            }
            Text {
                objectName: "large-title-compact"
                Layout.fillWidth: true
                text: page.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: page.theme.foreground
                visible: page.collapsed
            }
            Item {
                visible: !page.collapsed
                Layout.fillWidth: true
            }
            Row {
                id: actionRow
                spacing: 8
            }
        }
    }
}
