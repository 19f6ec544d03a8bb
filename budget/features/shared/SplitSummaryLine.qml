import QtQuick
import Zavrik.Budget
import Zavrik.Kit

// "Paid by <payer> · split <how> · <detail>" on one wrapping line; the payer and how parts
// are tappable, and reachable with Tab, when their action is on.
Flow {
    id: line

    required property BudgetTheme theme
    property string payer
    property string how
    property string detail
    property bool problem: false
    property bool unsplit: false
    property bool payerTappable: false
    property bool howTappable: false

    signal payerTapped()
    signal howTapped()

    objectName: "split-summary"
    spacing: 0

    component Part: Text {
        property BudgetTheme look: null
        property bool tappable: false
        property bool strong: false
        signal tapped()
        textFormat: Text.PlainText
        font.pixelSize: 15
        lineHeight: 1.3
        font.weight: strong ? Font.DemiBold : Font.Normal
        // A tappable part is a button for the keyboard too: Tab reaches it, Enter or Space taps it.
        color: !look ? "black" : tappable ? look.primary : strong ? look.foreground : look.muted
        activeFocusOnTab: tappable
        Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
        Accessible.name: text
        Keys.onReturnPressed: tapped()
        Keys.onEnterPressed: tapped()
        Keys.onSpacePressed: tapped()
        FocusMark {
            radius: 4
        }
        MouseArea {
            anchors.fill: parent
            enabled: parent.tappable
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: parent.tapped()
        }
    }

    Part {
        look: line.theme
        text: "Paid by "
    }
    Part {
        look: line.theme
        objectName: "split-summary-payer"
        text: line.payer
        strong: true
        tappable: line.payerTappable
        onTapped: line.payerTapped()
    }
    Part {
        look: line.theme
        text: line.unsplit ? " · " : " · split "
    }
    Part {
        look: line.theme
        objectName: "split-summary-how"
        text: line.how
        strong: true
        tappable: line.howTappable
        onTapped: line.howTapped()
    }
    Part {
        look: line.theme
        visible: line.detail.length > 0
        text: " · "
    }
    Part {
        look: line.theme
        objectName: "split-summary-detail"
        visible: line.detail.length > 0
        text: line.detail
        strong: line.problem
        color: line.problem ? line.theme.expense : line.theme.muted
    }
}
