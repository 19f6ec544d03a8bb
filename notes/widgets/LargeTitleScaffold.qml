import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A page frame: a large title (and an optional header) that scrolls with the page's view and
// moves into the pinned bar once scrolled past, and one refresh for a drag past the top, F5
// and the sync button.
FocusScope {
    id: frame
    property string title
    property color titleColor: NotesLook.foreground
    // Names the parts: "<key>-title", "<key>-bar-title", "<key>-bar", "<key>-refreshing".
    property string key: "page"
    // The large title's own name, when not "<key>-title".
    property string titleKey: key + "-title"
    // The page's scrolling view; its top margin makes room for the title and the header.
    property Flickable flickable: null
    default property alias content: body.data
    property alias leading: leadingRow.data
    property alias actions: actionRow.data
    property alias header: headerSlot.data
    // A page that refreshes says so; `refreshing` keeps the indicator up.
    property bool refreshable: false
    property bool refreshing: false
    signal refresh()

    readonly property real barHeight: 56
    // How far the view is scrolled below its top; negative while pulled down.
    readonly property real scrolled: flickable ? flickable.contentY - flickable.originY + flickable.topMargin : 0
    readonly property bool collapsed: scrolled > 36
    // Where the content starts under the title and the header, as scrolled.
    readonly property real contentTop: barHeight + top.height - scrolled
    property bool _atTop: true
    property bool _fitting: false

    function _fit() {
        if (!flickable) return;
        _fitting = true;
        flickable.topMargin = barHeight + top.height;
        // A view at rest at its top stays there as the title or the header change height.
        if (_atTop && !flickable.moving) flickable.contentY = flickable.originY - flickable.topMargin;
        _fitting = false;
    }
    onFlickableChanged: _fit()
    onScrolledChanged: if (flickable && !flickable.moving && !_fitting) _atTop = scrolled <= 0.5

    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5 && frame.refreshable) {
            frame.refresh();
            event.accepted = true;
        }
    }

    Connections {
        target: frame.flickable
        function onOriginYChanged() { frame._fit(); }
        function onMovementEnded() { frame._atTop = frame.scrolled <= 0.5; }
        function onDragEnded() {
            if (frame.refreshable && frame.scrolled < -80) frame.refresh();
        }
    }

    BusyIndicator {
        objectName: frame.key + "-refreshing"
        anchors.horizontalCenter: parent.horizontalCenter
        y: frame.barHeight + 4
        z: 3
        width: 28
        height: 28
        running: frame.refreshing
        visible: running
    }

    // Declared in reading order, which Tab follows: the bar, the title and the header, then
    // the page's view under them (drawn beneath both).
    Item {
        objectName: frame.key + "-bar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: frame.barHeight
        z: 2
        Glass {
            anchors.fill: parent
            borderTop: false
            opacity: frame.collapsed ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
        RowLayout {
            anchors.fill: parent
            spacing: 0
            RowLayout {
                id: leadingRow
                Layout.fillWidth: false
                spacing: 0
            }
            // The slot keeps its place while the small title is hidden.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Text {
                    objectName: frame.key + "-bar-title"
                    anchors.verticalCenter: parent.verticalCenter
                    x: leadingRow.visibleChildren.length > 0 ? 4 : 16
                    width: parent.width - x
                    text: frame.title
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.bold: true
                    elide: Text.ElideRight
                    color: frame.titleColor
                    opacity: frame.collapsed ? 1 : 0
                    visible: opacity > 0
                    Accessible.ignored: !frame.collapsed
                    Behavior on opacity { NumberAnimation { duration: 180 } }
                }
            }
            RowLayout {
                id: actionRow
                Layout.fillWidth: false
                spacing: 0
            }
            Item { Layout.preferredWidth: 4 }
        }
    }

    // The large title and the header ride on the view's scroll, under the bar.
    Item {
        anchors.fill: parent
        anchors.topMargin: frame.barHeight
        clip: true
        z: 1
        ColumnLayout {
            id: top
            width: parent.width
            y: -frame.scrolled
            spacing: 8
            onHeightChanged: frame._fit()
            Text {
                objectName: frame.titleKey
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: frame.title
                textFormat: Text.PlainText
                font.pixelSize: 34
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.8
                lineHeight: 1.15
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: frame.titleColor
            }
            Item {
                id: headerSlot
                Layout.fillWidth: true
                Layout.bottomMargin: children.length > 0 ? 8 : 0
                implicitHeight: childrenRect.height
                visible: children.length > 0
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
    }
}
