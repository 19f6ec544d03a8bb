import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Zavrik.Hub

// The workspace's text field: filled, rounded, its border in "ring" while focused.
T.TextField {
    id: control

    implicitWidth: implicitBackgroundWidth
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight, contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    leftPadding: HubTheme.fieldPaddingH
    rightPadding: HubTheme.fieldPaddingH
    topPadding: HubTheme.fieldPaddingV
    bottomPadding: HubTheme.fieldPaddingV
    font: HubTheme.bodyMedium
    color: HubTheme.foreground
    selectionColor: HubTheme.primary
    selectedTextColor: HubTheme.primaryForeground
    placeholderTextColor: HubTheme.fieldHint
    verticalAlignment: TextInput.AlignVCenter
    hoverEnabled: true
    opacity: enabled ? 1 : 0.6

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        renderType: control.renderType
        visible: !control.length && !control.preeditText
    }

    background: Rectangle {
        implicitWidth: 200
        radius: HubTheme.controlRadius
        color: HubTheme.fieldFill
        border.width: control.activeFocus ? HubTheme.fieldFocusBorderWidth : 1
        border.color: control.activeFocus ? HubTheme.fieldFocusBorder : HubTheme.fieldBorder
    }
}
