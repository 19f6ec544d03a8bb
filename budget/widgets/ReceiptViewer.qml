import QtQuick
import QtQuick.Controls
import Zavrik.Budget

// The full receipt over a dimmed page: the local photo or the server's image, fitted and
// zoomable (pinch, wheel, drag). A tap on it or the close button closes the viewer.
Rectangle {
    id: viewer

    required property BudgetAppModel app
    required property BudgetTheme theme
    property string ulid
    property string pendingPath

    signal closed

    objectName: "receipt-viewer"
    color: Qt.rgba(0, 0, 0, 0.92)
    focus: true
    Keys.onEscapePressed: viewer.closed()

    ReceiptModel {
        id: receipt
        app: viewer.app
        ulid: viewer.ulid
        pendingPath: viewer.pendingPath
        full: true
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: Math.max(width, image.width * image.scale)
        contentHeight: Math.max(height, image.height * image.scale)
        clip: true
        visible: receipt.state === "local" || receipt.state === "image"
        ReceiptImage {
            id: image
            objectName: "receipt-full"
            width: flick.width
            height: flick.height
            cover: false
            path: receipt.state === "local" ? viewer.pendingPath : ""
            bytes: receipt.bytes
            transformOrigin: Item.Center
            PinchHandler {
                target: image
                minimumScale: 1
                maximumScale: 6
            }
            WheelHandler {
                onWheel: event => {
                    image.scale = Math.max(1, Math.min(6, image.scale * (event.angleDelta.y > 0 ? 1.1 : 1 / 1.1)));
                }
            }
            TapHandler {
                onTapped: viewer.closed()
            }
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: receipt.state === "loading"
        visible: running
    }
    Text {
        objectName: "receipt-failed"
        anchors.centerIn: parent
        visible: receipt.state === "missing"
        text: "Could not load the image."
        textFormat: Text.PlainText
        color: "white"
    }
    ToolButton {
        objectName: "receipt-close"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        ToolTip.visible: hovered
        ToolTip.text: "Close"
        Accessible.name: "Close"
        onClicked: viewer.closed()
        contentItem: BudgetIcon {
            implicitWidth: 20
            implicitHeight: 20
            name: "close"
            color: "white"
        }
    }
}
