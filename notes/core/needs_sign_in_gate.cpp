#include "notes/core/needs_sign_in_gate.h"

namespace notes {

NeedsSignInGate::NeedsSignInGate(std::function<void()> onNeedsSignIn)
    : _onNeedsSignIn(std::move(onNeedsSignIn)) {}

void NeedsSignInGate::fire() {
    if (_fired) return;
    // Set before the call so a host that fails again from inside the callback is not re-entered.
    _fired = true;
    if (_onNeedsSignIn) _onNeedsSignIn();
}

void NeedsSignInGate::reset() { _fired = false; }

}  // namespace notes
