import QtQuick
import QtQuick.Controls.Material as M

M.TabButton {
    id: control
    font.capitalization: Font.MixedCase

    // A tab bar clips its buttons: the ring stays inside.
    FocusMark {
        outset: 0
        radius: 2
    }
}
