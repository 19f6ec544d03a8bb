import QtQuick
import QtQuick.Controls.Material as M

M.ToolButton {
    font.capitalization: Font.MixedCase
}
