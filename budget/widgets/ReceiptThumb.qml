import QtQuick
import QtQuick.Controls
import Zavrik.Budget
import Zavrik.Kit

// A receipt's square thumbnail: the local photo not yet uploaded, else the server's
// thumbnail (a ring while it loads, kept while a new one loads), else a receipt-icon
// placeholder. Without any image it takes no room. A tappable one is a Tab stop of its own
// that opens the image on Enter or Space as on a tap.
Item {
    id: thumb

    required property BudgetAppModel app
    required property BudgetTheme theme
    property string ulid
    property bool hasImage: false
    property string pendingPath
    property real size: 40
    property bool tappable: false

    signal tapped

    implicitWidth: receipt.state === "none" ? 0 : size
    implicitHeight: receipt.state === "none" ? 0 : size
    width: implicitWidth
    height: implicitHeight
    visible: receipt.state !== "none"
    activeFocusOnTab: tappable
    Accessible.role: tappable ? Accessible.Button : Accessible.Graphic
    Accessible.name: "Receipt"
    Keys.onReturnPressed: event => open(event)
    Keys.onEnterPressed: event => open(event)
    Keys.onSpacePressed: event => open(event)

    function open(event) {
        event.accepted = tappable;
        if (tappable)
            tapped();
    }

    ReceiptModel {
        id: receipt
        app: thumb.app
        ulid: thumb.ulid
        hasImage: thumb.hasImage
        pendingPath: thumb.pendingPath
    }

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(thumb.theme.muted.r, thumb.theme.muted.g, thumb.theme.muted.b, 0.16)
        clip: true
        ReceiptImage {
            objectName: "receipt-image"
            anchors.fill: parent
            visible: receipt.state === "local" || receipt.state === "image"
            cover: true
            path: receipt.state === "local" ? thumb.pendingPath : ""
            bytes: receipt.bytes
        }
        BusyIndicator {
            objectName: "receipt-loading"
            anchors.centerIn: parent
            width: Math.min(24, thumb.size * 0.6)
            height: width
            running: receipt.state === "loading"
            visible: running
        }
        BudgetIcon {
            objectName: "receipt-placeholder"
            anchors.centerIn: parent
            width: thumb.size * 0.45
            height: width
            visible: receipt.state === "missing"
            name: "receipt"
            color: thumb.theme.muted
        }
    }
    FocusMark {
        radius: 12
    }
    // Takes the press for itself: a tap on the thumbnail opens the image, not the row.
    TapHandler {
        enabled: thumb.tappable
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: thumb.tapped()
    }
}
