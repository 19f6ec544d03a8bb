import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zavrik.Budget
import Zavrik.Kit

// The large amount: the currency symbol, raised and muted, then the amount. Wide panes
// type into it directly; narrow ones show the pad's text grouped, with "Tap to change",
// and the whole amount is then a button (Tab reaches it, Enter or Space opens the pad).
Control {
    id: hero

    required property BudgetTheme theme
    property string amountText
    property string currency: "USD"
    property color tone: theme.foreground
    property bool editable: false
    property bool autofocusField: false
    property bool keypadOpen: false
    property bool tapToChange: false

    signal edited(string text)
    signal tappedHero
    // Enter in the typed amount.
    signal submitted

    implicitHeight: column.implicitHeight + 16
    Accessible.name: "Amount"
    Accessible.role: Accessible.StaticText
    // Only a button where a tap has something to do; the typed amount is its own field.
    background: AbstractButton {
        id: press
        visible: hero.tapToChange
        enabled: hero.tapToChange
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Amount"
        Accessible.role: Accessible.Button
        onClicked: hero.tappedHero()
        FocusMark {
            control: press
            radius: 12
        }
    }

    contentItem: ColumnLayout {
        id: column
        spacing: 4
        RowLayout {
            // Only as wide as the symbol and the amount, so that both sit in the middle.
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: hero.width
            spacing: 4
            Text {
                Layout.alignment: Qt.AlignTop
                text: BudgetKit.currencySymbol(hero.currency)
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: hero.theme.muted
            }
            AmountField {
                id: field
                objectName: "tx-amount"
                visible: hero.editable
                amount: hero.amountText
                focus: hero.editable && hero.autofocusField
                horizontalAlignment: TextInput.AlignHCenter
                color: hero.tone
                font.pixelSize: 48
                font.bold: true
                Layout.preferredWidth: Math.max(56, Math.min(420, contentWidth + 24))
                background: Item {}
                onTextEdited: hero.edited(text)
                onAccepted: hero.submitted()
                // The style's placeholder floats away while the field has the focus; the
                // empty amount reads "0" in place, as on the pad.
                Text {
                    anchors.fill: parent
                    visible: field.text.length === 0
                    text: "0"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: field.font
                    color: Qt.rgba(hero.theme.muted.r, hero.theme.muted.g, hero.theme.muted.b, 0.5)
                }
            }
            Text {
                objectName: "tx-amount-display"
                visible: !hero.editable
                Layout.maximumWidth: hero.width - 40
                text: BudgetKit.groupedAmount(hero.amountText)
                textFormat: Text.PlainText
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 20
                font.pixelSize: 48
                font.bold: true
                color: hero.amountText.length > 0 ? hero.tone : Qt.rgba(hero.theme.muted.r, hero.theme.muted.g, hero.theme.muted.b, 0.5)
                Behavior on color {
                    ColorAnimation { duration: 150 }
                }
            }
        }
        Text {
            objectName: "tap-to-change"
            visible: hero.tapToChange
            Layout.alignment: Qt.AlignHCenter
            text: "Click to change"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: hero.theme.muted
            opacity: hero.keypadOpen ? 0 : 1
            Behavior on opacity {
                NumberAnimation { duration: 150 }
            }
        }
    }
}
