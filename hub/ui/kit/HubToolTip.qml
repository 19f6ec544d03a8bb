import QtQuick
import QtQuick.Templates as T
import Zavrik.Hub

// A tooltip in the theme's colours, shown after the theme's delay.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: parent ? parent.height + 6 : 0
    implicitWidth: Math.max(implicitBackgroundWidth, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, contentHeight + topPadding + bottomPadding)
    margins: 8
    topPadding: 6
    bottomPadding: 6
    leftPadding: 10
    rightPadding: 10
    delay: HubTheme.tooltipDelay
    font: HubTheme.tooltipFont
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: HubTheme.tooltipText
    }

    background: Rectangle {
        color: HubTheme.tooltipBackground
        radius: HubTheme.tooltipRadius
    }
}
