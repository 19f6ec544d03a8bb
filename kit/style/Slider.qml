import QtQuick
import QtQuick.Controls.Material as M

M.Slider {
    id: control

    FocusMark {
        outset: 0
        radius: 4
    }
}
