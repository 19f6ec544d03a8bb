import QtQuick
import QtQuick.Controls.Material as M

M.RoundButton {
    font.capitalization: Font.MixedCase
}
