import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Zavrik.Hub
import Zavrik.Kit

// The right-hand side sheet of showSheet, over a light barrier that closes it on a tap.
// Its body is made from the request's builder; PageKit.closeSheet closes it with a value,
// the close button and the barrier with none.
T.Popup {
    id: sheet

    required property NoticeHost host
    property int duration: 250
    property SheetRequest request: null
    // Kept from the request, which goes away when answered, until the sheet has closed.
    property string titleText
    property Component body: null
    // 0 closed, 1 in place; the slide follows an ease-out-cubic curve, the fade is linear.
    property real progress: 0

    parent: T.Overlay.overlay
    width: 440
    height: parent ? parent.height - 24 : 0
    x: parent ? parent.width - width - 12 + Math.pow(1 - progress, 3) * 0.08 * width : 0
    y: 12
    opacity: progress
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 0

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.18)
        Accessible.role: Accessible.Pane
        Accessible.name: sheet.titleText
    }

    enter: Transition {
        NumberAnimation { property: "progress"; from: 0; to: 1; duration: sheet.duration }
    }
    exit: Transition {
        NumberAnimation { property: "progress"; from: 1; to: 0; duration: sheet.duration }
    }

    background: Rectangle {
        objectName: "sheet.surface"
        color: HubTheme.background
        radius: HubTheme.radiusLg

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: HubTheme.glassStrong
        }
    }

    contentItem: Item {
        id: frame

        // Rounded clipping needs a shader; the software renderer clips to the rectangle.
        readonly property bool roundClip: GraphicsInfo.api !== GraphicsInfo.Software
        clip: !roundClip
        layer.enabled: roundClip && sheet.visible
        layer.effect: ShaderEffect {
            readonly property size size: Qt.size(width, height)
            readonly property real radius: HubTheme.radiusLg
            fragmentShader: "qrc:/Zavrik/Hub/shaders/rounded_clip.frag.qsb"
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.topMargin: 20
                Layout.rightMargin: 12
                Layout.bottomMargin: 8
                spacing: 8

                Text {
                    objectName: "sheet.title"
                    Layout.fillWidth: true
                    text: sheet.titleText
                    textFormat: Text.PlainText
                    font: HubTheme.titleLarge
                    color: HubTheme.foreground
                    elide: Text.ElideRight
                }

                IconButton {
                    objectName: "sheet.close"
                    iconName: "close"
                    toolTip: "Close"
                    onClicked: sheet.close()
                }
            }

            Loader {
                objectName: "sheet.body"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: sheet.body
            }
        }
    }

    // The close button, Escape and the barrier end here; a sheet closed with a value is
    // done already.
    onAboutToHide: {
        if (request && !request.done)
            request.dismiss();
    }

    onClosed: {
        if (!visible && !host.sheet) {
            body = null;
            request = null;
        }
    }

    function follow() {
        const next = sheet.host.sheet;
        if (!next) {
            sheet.close();
            return;
        }
        sheet.request = next;
        sheet.titleText = next.title;
        sheet.body = next.builder;
        sheet.open();
    }

    // Made by the first request, which it then shows.
    Component.onCompleted: {
        if (sheet.host.sheet)
            follow();
    }

    Connections {
        target: sheet.host
        function onSheetChanged() {
            sheet.follow();
        }
    }
}
