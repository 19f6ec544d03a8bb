import QtQuick
import QtQuick.Controls
import Zavrik.Hub

// The kit's tooltip in the workspace's colours, shown after the theme's delay.
ToolTip {
    delay: HubTheme.tooltipDelay
    font: HubTheme.tooltipFont
    fill: HubTheme.tooltipBackground
    ink: HubTheme.tooltipText
}
