import QtQuick
import QtQuick.Controls.Material as M

M.DelayButton {
    font.capitalization: Font.MixedCase
}
