#pragma once
// Keyboard rules every window keeps, set once for the application: a focused button (any
// control built on AbstractButton: buttons, icon buttons, check boxes, delegates) activates
// on Enter and Return as it does on Space.

class QCoreApplication;

namespace kit {

void installKeyRules(QCoreApplication* app);

}  // namespace kit
