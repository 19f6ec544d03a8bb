import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A stand-in for the budget kit's adaptive sheet until that one is shared: a modal over
// the page it is declared in, a dialog at most 520 wide and 85 % high on wide windows, a
// sheet along the bottom on narrow ones. Its body is `sourceComponent`, made on each
// opening.
Popup {
    id: sheet

    property bool wide: false
    property Component sourceComponent: null
    readonly property Item body: loader.item
    property string bodyName: ""
    property color fill: "white"
    // Popups do not follow the pane's style by themselves.
    property bool dark: false

    Material.theme: dark ? Material.Dark : Material.Light
    modal: true
    dim: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? (wide ? Math.min(520, parent.width - 48) : parent.width) : 400
    height: parent ? Math.min(implicitHeight, parent.height * (wide ? 0.85 : 0.9)) : implicitHeight
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (wide ? (parent.height - height) / 2 : parent.height - height) : 0

    background: Rectangle {
        radius: 20
        color: sheet.fill
    }

    contentItem: Flickable {
        objectName: sheet.bodyName
        clip: true
        contentWidth: width
        contentHeight: loader.implicitHeight + 16
        implicitHeight: loader.implicitHeight + 16
        Loader {
            id: loader
            width: parent.width
            active: sheet.opened || sheet.visible
            sourceComponent: sheet.sourceComponent
            focus: true
        }
    }
}
