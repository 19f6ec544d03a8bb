#pragma once
// Keyboard rules every window keeps, set once for the application: a focused button (any
// control built on AbstractButton: buttons, icon buttons, check boxes, delegates) activates
// on Enter and Return as it does on Space; and the item that takes the focus is scrolled
// into view, with room for its mark, in every scrolling area round it.

class QCoreApplication;

namespace kit {

void installKeyRules(QCoreApplication* app);

}  // namespace kit
