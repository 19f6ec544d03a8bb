import QtQuick
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// A switch with its label on the right; Space toggles it.
T.Switch {
    id: control

    implicitWidth: implicitIndicatorWidth + spacing + label.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, label.implicitHeight) + topPadding + bottomPadding
    spacing: 12
    padding: 4
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusMark {
        shape: control.indicator
        radius: control.indicator ? control.indicator.height / 2 : 4
    }

    indicator: Rectangle {
        x: control.leftPadding
        y: (control.height - height) / 2
        implicitWidth: 40
        implicitHeight: 22
        radius: height / 2
        color: control.checked ? HubTheme.switchTrackOn : HubTheme.switchTrackOff
        border.width: control.checked ? 0 : 1
        border.color: HubTheme.switchTrackOutline

        Rectangle {
            x: control.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            radius: 8
            color: control.checked ? HubTheme.switchThumbOn : HubTheme.switchThumbOff

            Behavior on x {
                NumberAnimation {
                    duration: 120
                }
            }
        }
    }

    contentItem: Text {
        id: label
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        font: HubTheme.bodyMedium
        color: HubTheme.foreground
        verticalAlignment: Text.AlignVCenter
    }
}
