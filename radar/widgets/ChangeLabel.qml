import QtQuick
import Zavrik.Radar

// The label of an advisory's last change in the change's colour; `when` follows it.
QuietLabel {
    required property int change
    required property string label
    property string when

    objectName: "change-label"
    text: when.length > 0 ? label + " \u00B7 " + when : label
    tint: RadarTheme.changeColor(change)
}
