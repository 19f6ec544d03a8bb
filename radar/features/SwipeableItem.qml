import QtQuick
import QtQuick.Controls
import Zavrik.Radar
import Zavrik.Kit

// The swipe wrapper of one card: right acknowledges (only while the advisory can be),
// left asks how long to snooze. On Needs action the card leaves; on Watching it stays.
SwipeDelegate {
    id: swipeable

    required property var row
    required property var page
    property bool selected: false
    // Asks the snooze sheet; the answer comes to `callback` as {label, hours} or null.
    property var askSnooze: function (callback) { callback(null); }
    signal opened()
    // The swipe is over and the card stays: its holder makes the wrapper afresh. A closed
    // SwipeDelegate that keeps the items of its last swipe recurses without end on the
    // next press that starts a swipe, so no wrapper is swiped twice.
    signal settled()

    objectName: "swipe-" + row.ulid
    // Each card of a list that swipes is a Tab stop (delegates take no focus by default).
    focusPolicy: Qt.StrongFocus
    // The style pads delegates vertically; the card brings its own padding.
    padding: 0
    horizontalPadding: 0
    verticalPadding: 0
    topInset: 0
    bottomInset: 0
    implicitHeight: card.implicitHeight
    background: Item {}

    contentItem: ItemCard {
        id: card
        row: swipeable.row
        selected: swipeable.selected
        handlesTaps: false
    }
    onClicked: swipeable.opened()

    FocusMark {
        radius: 18
    }

    // The directions change only while the card rests: acknowledging on Watching keeps the
    // card, which then may only go left.
    property bool _canAcknowledge: true
    Binding on _canAcknowledge {
        value: swipeable.row.canAcknowledge
        when: swipeable.swipe.position === 0
        restoreMode: Binding.RestoreNone
    }
    swipe.left: _canAcknowledge ? acknowledgeBackground : null
    swipe.right: snoozeBackground
    // The control makes the side items without an owner and frees them only when their
    // component is taken away: every wrapper that goes (one per finished swipe) would
    // otherwise leave its items behind.
    Component.onDestruction: {
        swipe.transition = null;
        swipe.close();
        swipe.left = null;
        swipe.right = null;
    }

    Component {
        id: acknowledgeBackground
        Rectangle {
            width: swipeable.width
            height: swipeable.height
            radius: 18
            color: RadarTheme.ok
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 20
                text: "\u2713  Acknowledge"
                textFormat: Text.PlainText
                font.bold: true
                color: "white"
            }
        }
    }

    Component {
        id: snoozeBackground
        Rectangle {
            width: swipeable.width
            height: swipeable.height
            radius: 18
            color: RadarTheme.headsUp
            Row {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 20
                spacing: 8

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Snooze"
                    textFormat: Text.PlainText
                    font.bold: true
                    color: "white"
                }
                RadarIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    name: "timer"
                    color: "white"
                }
            }
        }
    }

    swipe.onCompleted: {
        const ulid = swipeable.row.ulid;
        const page = swipeable.page;
        const leaves = page.cardsLeave;
        if (swipe.position > 0) {
            page.acknowledge(ulid);
            if (!leaves)
                swipeable.settled();
            return;
        }
        const self = swipeable;
        swipeable.askSnooze(function (choice) {
            if (choice)
                page.snooze(ulid, choice.hours, choice.label);
            if ((!choice || !leaves) && self)
                self.settled();
        });
    }
}
