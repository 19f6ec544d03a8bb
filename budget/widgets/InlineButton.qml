import QtQuick
import QtQuick.Controls

// The compact filled button that sits inside list rows: 38 high, no extra insets.
Button {
    highlighted: true
    implicitHeight: 38
    topInset: 0
    bottomInset: 0
    leftPadding: 14
    rightPadding: 14
}
