import QtQuick
import Zavrik.KitStyle as KitStyle

// The kit's focus mark for the pages' own rows, cards and controls: the same mark the
// controls style draws (see Zavrik.KitStyle's FocusMark). Place it inside the control.
KitStyle.FocusMark {
}
