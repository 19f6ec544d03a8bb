import QtQuick
import QtQuick.Controls.Material as M

M.Button {
    font.capitalization: Font.MixedCase
}
