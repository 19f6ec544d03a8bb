import QtQuick
import QtQuick.Controls.Material as M

M.Button {
    id: control
    font.capitalization: Font.MixedCase

    FocusMark {
        shape: control.background
        radius: 4
    }
}
