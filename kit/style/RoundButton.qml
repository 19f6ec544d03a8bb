import QtQuick
import QtQuick.Controls.Material as M

M.RoundButton {
    id: control
    font.capitalization: Font.MixedCase

    FocusMark {
        shape: control.background
        radius: control.background ? Math.min(control.background.width, control.background.height) / 2 : 4
    }
}
