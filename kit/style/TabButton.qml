import QtQuick
import QtQuick.Controls.Material as M

M.TabButton {
    font.capitalization: Font.MixedCase
}
