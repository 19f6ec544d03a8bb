import QtQuick
import QtQuick.Controls.Material as M

// Rows sit in lists that clip them: the ring stays inside.
M.RadioDelegate {
    id: control

    FocusMark {
        outset: 0
        radius: 4
    }
}
