import QtQuick
import QtQuick.Controls.Material as M

M.ComboBox {
    id: control

    FocusMark {
        shape: control.background
        radius: 4
    }
}
