import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget

// A scrolling page whose large title collapses into a pinned, frosted bar once its own
// scroll offset passes 44 (strictly). Content goes in as children; `actions` sit at the
// bar's end. Scrolling inside nested views never collapses it: only this page's own
// flickable is read.
FocusScope {
    id: page

    required property BudgetTheme theme
    property string title
    property string caption
    property real bottomSpace: 32
    property Component leading: null
    property alias actions: actionRow.data
    default property alias content: body.data
    readonly property alias flickable: flick
    // Pull to refresh: `refresh` when pulled far enough; the caller clears `refreshing`.
    property bool refreshable: false
    property bool refreshing: false
    property bool collapsed: false

    signal refresh

    readonly property real barHeight: 56

    Flickable {
        id: flick
        objectName: "large-title-flick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: page.barHeight + titleBlock.implicitHeight + body.implicitHeight + page.bottomSpace
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        onContentYChanged: {
            const next = contentY - originY > 44;
            if (next !== page.collapsed)
                page.collapsed = next;
        }
        onDragEnded: {
            if (page.refreshable && contentY - originY < -64) {
                page.refreshing = true;
                page.refresh();
            }
        }

        ColumnLayout {
            id: titleBlock
            y: page.barHeight
            x: 20
            width: flick.width - 40
            spacing: 0
            Text {
                objectName: "large-title-caption"
                visible: page.caption.length > 0
                text: page.caption.toUpperCase()
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: page.theme.muted
            }
            Text {
                objectName: "large-title"
                Layout.fillWidth: true
                text: page.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 30
                font.weight: Font.Bold
                color: page.theme.foreground
            }
            Item {
                implicitHeight: 12
            }
        }
        ColumnLayout {
            id: body
            y: page.barHeight + titleBlock.implicitHeight
            x: 16
            width: flick.width - 32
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
