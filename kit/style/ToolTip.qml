import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.Material

// The one tooltip of every pane, the attached `ToolTip.` one included: just below its
// control, dark on light pages and light on dark ones, and gone once its control is hidden
// (another page shown) or destroyed.
T.ToolTip {
    id: control

    property color fill: Material.theme === Material.Dark ? "#e6e1e5" : "#313033"
    property color ink: Material.theme === Material.Dark ? "#1c1b1f" : "#f4eff4"

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: parent ? parent.height + 6 : 0
    implicitWidth: Math.max(implicitBackgroundWidth, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, contentHeight + topPadding + bottomPadding)
    margins: 8
    topPadding: 6
    bottomPadding: 6
    leftPadding: 10
    rightPadding: 10
    font.pixelSize: 12
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    Connections {
        target: control.parent
        ignoreUnknownSignals: true
        function onVisibleChanged() {
            if (!control.parent.visible)
                control.close();
        }
        function onWindowChanged() {
            if (!control.parent.window)
                control.close();
        }
        function onDestroyed() {
            control.close();
        }
    }
    onParentChanged: if (!parent) close()

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: control.ink
    }

    background: Rectangle {
        color: control.fill
        radius: 4
    }
}
