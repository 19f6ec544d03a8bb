import QtQuick
import QtQuick.Controls.Material as M

M.DelayButton {
    id: control
    font.capitalization: Font.MixedCase

    FocusMark {
        shape: control.background
        radius: 4
    }
}
