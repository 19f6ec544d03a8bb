import QtQuick
import QtQuick.Controls.Material as M

M.SpinBox {
    id: control

    FocusMark {
        outset: 0
        radius: 4
    }
}
