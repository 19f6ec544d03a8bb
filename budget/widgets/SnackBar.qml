import QtQuick
import QtQuick.Controls
// Named, so that Material's own controls do not hide the style's (which draw the focus mark).
import QtQuick.Controls.Material as M
import QtQuick.Layouts
import Zavrik.Budget

// The pane's snack bar: the host's message and its action; a sideways drag dismisses it.
Rectangle {
    id: bar

    required property SnackHost host
    required property BudgetTheme theme
    readonly property color ink: theme.dark ? "#211E2B" : "#FFFFFF"

    objectName: "snack"
    visible: host.showing
    width: Math.min(parent ? parent.width - 32 : 420, 420)
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: theme.dark ? "#F2F0F7" : "#2A2635"

    DragHandler {
        yAxis.enabled: false
        onActiveChanged: {
            if (!active && Math.abs(translation.x) > 40)
                bar.host.swipe();
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        Text {
            objectName: "snack-text"
            Layout.fillWidth: true
            text: bar.host.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: bar.ink
        }
        Button {
            objectName: "snack-action"
            visible: bar.host.actionLabel.length > 0
            flat: true
            // The app's ink is the page's, which does not show on this bar.
            M.Material.foreground: bar.ink
            text: bar.host.actionLabel
            onClicked: bar.host.act()
        }
    }
}
