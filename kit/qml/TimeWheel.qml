import QtQuick
import QtQuick.Controls

// One wheel of a time of day (hours or minutes) in two digits: Up and Down or a notch of
// the mouse wheel turn it by one step, Enter or Return emits `accepted`, and it shows the
// kit's focus mark while it holds the keys.
Tumbler {
    id: wheel

    property color ink: "black"
    property color mutedInk: "gray"
    property string fontFamily
    property real markRadius: 10

    signal accepted()

    function twoDigits(n) {
        return n < 10 ? "0" + n : "" + n;
    }

    implicitWidth: 64
    implicitHeight: 180
    visibleItemCount: 5
    activeFocusOnTab: true
    Keys.onReturnPressed: wheel.accepted()
    Keys.onEnterPressed: wheel.accepted()

    delegate: Component {
        Text {
            required property int index
            required property var modelData
            text: wheel.twoDigits(modelData)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: wheel.fontFamily
            font.pixelSize: 20
            font.weight: index === wheel.currentIndex ? Font.DemiBold : Font.Normal
            color: index === wheel.currentIndex ? wheel.ink : wheel.mutedInk
            opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
        }
    }

    // One notch of the mouse wheel turns the wheel by one step; drags stay the wheel's.
    MouseArea {
        property real pending: 0
        // Above the wheel's own view, which takes wheel events without turning.
        z: 1
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: event => {
            pending += event.angleDelta.y;
            const steps = Math.trunc(pending / 120);
            if (steps === 0)
                return;
            pending -= steps * 120;
            wheel.currentIndex = ((wheel.currentIndex - steps) % wheel.count + wheel.count) % wheel.count;
        }
    }

    FocusMark {
        outset: 0
        radius: wheel.markRadius
    }
}
